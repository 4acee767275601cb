#include "platform/Names.h"

#include <array>

namespace platform {
namespace {

char UpperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool EqualsUpper(std::string_view text, std::string_view upper) {
    if (text.size() != upper.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (UpperAscii(text[i]) != upper[i])
            return false;
    return true;
}

} // namespace

bool IsReservedDeviceName(std::string_view name) {
    // Windows looks only at the part before the first dot, with trailing blanks dropped.
    std::string_view stem = name.substr(0, name.find('.'));
    while (!stem.empty() && stem.back() == ' ')
        stem.remove_suffix(1);
    static constexpr std::array<std::string_view, 4> plain = {"CON", "PRN", "AUX", "NUL"};
    for (auto r : plain)
        if (EqualsUpper(stem, r))
            return true;
    if (stem.size() == 4 && stem[3] >= '1' && stem[3] <= '9')
        return EqualsUpper(stem.substr(0, 3), "COM") || EqualsUpper(stem.substr(0, 3), "LPT");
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
