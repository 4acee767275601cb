#pragma once

// The form of our temporary files' names. Private to the TempFiles files.

#include <string_view>

namespace platform::detail {

inline constexpr std::string_view kTempPrefix = ".velmora-";
inline constexpr std::string_view kTempSuffix = ".tmp";

} // namespace platform::detail
