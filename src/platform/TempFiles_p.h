#pragma once

// The form of our temporary files' names, and the system's part of the cleanup. Private to the TempFiles
// files.

#include <string>
#include <string_view>

namespace platform::detail {

inline constexpr std::string_view kTempPrefix = ".velmora-";
inline constexpr std::string_view kTempSuffix = ".tmp";

/// Removes the temporary file at path when no running writer holds it; whether it was removed.
bool RemoveIfUnheld(const std::string& path);

} // namespace platform::detail
