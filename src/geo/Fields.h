#pragma once

// Fields of the comma-separated lines of a map file as the geography reads them: blanks and control
// characters around a field are not part of it ("  34.1564" is 34.1564).

#include <string_view>

namespace geo {

inline std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ')
        s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ')
        s.remove_suffix(1);
    return s;
}

} // namespace geo
