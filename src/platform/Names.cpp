#include "platform/Names.h"

#include <algorithm>
#include <array>

namespace platform {
namespace {

template <char (*Fold)(char)> int CompareFolded(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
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
    while (!stem.empty() && stem.back() == ' ')
        stem.remove_suffix(1);
    static constexpr std::array<std::string_view, 4> plain = {"CON", "PRN", "AUX", "NUL"};
    for (auto r : plain)
        if (AsciiEqual(stem, r))
            return true;
    if (stem.size() == 4 && stem[3] >= '1' && stem[3] <= '9')
        return AsciiEqual(stem.substr(0, 3), "COM") || AsciiEqual(stem.substr(0, 3), "LPT");
    return false;
}

bool IsValidWindowsName(std::string_view name) {
    if (name.empty() || name.size() > MaxNameComponent)
        return false;
    if (name.back() == '.' || name.back() == ' ')
        return false;
    for (char c : name) {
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
