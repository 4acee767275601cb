#pragma once

// The list's text comparison: byte by byte, the ASCII letters a to z taken as upper case, no regard
// to the locale. Other bytes (Cyrillic names in a code page, UTF-8) compare by their value.

#include <string_view>

namespace velmora {

/// Negative, zero or positive as a sorts before, with or after b; a prefix sorts first.
int CompareTextAscii(std::string_view a, std::string_view b);

inline bool SameTextAscii(std::string_view a, std::string_view b) {
    return a.size() == b.size() && CompareTextAscii(a, b) == 0;
}

} // namespace velmora
