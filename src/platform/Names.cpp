/*
 * Compares, folds and checks names byte by byte, without the C locale. The two ordering functions
 * share one template and differ only in the fold given to it. The name check ends with the
 * device-name test, which relies on the case-blind comparison. Path folding alone goes beyond
 * ASCII, so two names can be unequal to AsciiEqual and still have one folded path.
 */
#include "platform/Names.h"

#include <algorithm>
#include <array>

namespace platform {
namespace {

// The fold decides where the signs between "Z" and "a" sort: "_" (0x5F) comes after "a" folded to
// 0x41, but before it when it stays 0x61.
template <char (*Fold)(char)> int CompareFolded(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // Where char is signed, bytes from 0x80 up would otherwise sort before ASCII.
        auto x = static_cast<unsigned char>(Fold(a[i]));
        auto y = static_cast<unsigned char>(Fold(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

} // namespace

std::string AsciiLowerString(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        c = AsciiLower(c);
    return lower;
}

std::string FoldedPath(std::string_view path) {
    std::string folded;
    folded.reserve(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        const auto c = static_cast<unsigned char>(path[i]);
        // At the last byte next is 0, which is no continuation byte, so a cut-off sequence is
        // copied as it stands.
        const auto next = i + 1 < path.size() ? static_cast<unsigned char>(path[i + 1]) : 0U;
        // Two-byte UTF-8 letters whose small form is a fixed step away: U+00C0 to U+00DE but U+00D7,
        // U+0400 to U+040F (+0x50) and U+0410 to U+042F (+0x20).
        unsigned code =
            (c & 0xE0U) == 0xC0U && (next & 0xC0U) == 0x80U ? ((c & 0x1FU) << 6) | (next & 0x3FU) : 0U;
        if ((code >= 0xC0 && code <= 0xDE && code != 0xD7) || (code >= 0x410 && code <= 0x42F))
            code += 0x20;
        else if (code >= 0x400 && code <= 0x40F)
            code += 0x50;
        // Both bytes are rebuilt because the step can carry into the first: U+0420 (D0 A0) becomes
        // U+0440 (D1 80). Two-byte letters outside the ranges come out unchanged, and the length
        // of the path stays the same.
        if (code != 0) {
            folded += static_cast<char>(0xC0U | (code >> 6));
            folded += static_cast<char>(0x80U | (code & 0x3FU));
            ++i;
        } else {
            folded += path[i] == '\\' ? '/' : AsciiLower(path[i]);
        }
    }
    return folded;
}

bool AsciiEqual(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    return true;
}

int AsciiCompareAsUpper(std::string_view a, std::string_view b) {
    return CompareFolded<AsciiUpper>(a, b);
}

int AsciiCompareAsLower(std::string_view a, std::string_view b) {
    return CompareFolded<AsciiLower>(a, b);
}

bool IsReservedDeviceName(std::string_view name) {
    // Windows looks only at the part before the first dot, with trailing blanks dropped.
    std::string_view stem = name.substr(0, name.find('.'));
    // "CON .txt" has the stem "CON ", which matches only once the blank is gone.
    while (!stem.empty() && stem.back() == ' ')
        stem.remove_suffix(1);
    static constexpr std::array<std::string_view, 4> plain = {"CON", "PRN", "AUX", "NUL"};
    for (auto r : plain)
        if (AsciiEqual(stem, r))
            return true;
    // The exact length keeps "COM10" an ordinary name, and the digit range does the same for
    // "COM0".
    if (stem.size() == 4 && stem[3] >= '1' && stem[3] <= '9')
        return AsciiEqual(stem.substr(0, 3), "COM") || AsciiEqual(stem.substr(0, 3), "LPT");
    return false;
}

bool IsValidWindowsName(std::string_view name) {
    if (name.empty() || name.size() > MaxNameComponent)
        return false;
    // Windows drops a closing dot or blank, so such a name would end up as a different one on the
    // disk.
    if (name.back() == '.' || name.back() == ' ')
        return false;
    for (char c : name) {
        // As a signed char, a UTF-8 or code-page byte would be negative and be refused as a
        // control character.
        auto u = static_cast<unsigned char>(c);
        if (u < 32)
            return false;
        switch (c) {
        case '*':
        case '?':
        case '"':
        case '<':
        case '>':
        case '|':
        case ':':
        case '\\':
        case '/':
            return false;
        default:
            break;
        }
    }
    return !IsReservedDeviceName(name);
}

} // namespace platform
