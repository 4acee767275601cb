#pragma once

// The system's part of the files' shared routines. Private to the Files files.

#include "platform/Result.h"

#include <string>

namespace platform::detail {

/// The file an atomic write of path replaces, as a path whose folder takes the temporary file; EISDIR when
/// it is a folder.
Result<std::string> FileToReplace(const std::string& path);

} // namespace platform::detail
