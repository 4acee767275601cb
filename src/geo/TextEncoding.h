#pragma once

// The texts of map files as GIS formats want them: UTF-8.

#include <string>

namespace geo {

/// The bytes as UTF-8: unchanged when they already are, otherwise read as Windows-1251, the code page
/// of the map files that are not UTF-8.
std::string Utf8(const std::string& bytes);

} // namespace geo
