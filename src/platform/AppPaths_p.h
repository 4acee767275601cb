#pragma once

// The system's part of the program's folders. Private to the AppPaths files.

#include <string>

namespace platform::detail {

/// The user's folder for the programs' settings (not made here); empty when the user has none.
std::string UserConfigDir();

/// The user's folder for what the programs keep between runs (not made here); empty when the user has none.
std::string UserStateDir();

/// The user's folder for what the programs keep only to be faster (not made here); empty when the user has
/// none.
std::string UserCacheDir();

/// Keeps a settings folder just made to its owner, where the system's rules ask for it.
void KeepToOwner(const std::string& dir);

} // namespace platform::detail
