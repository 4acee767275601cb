#pragma once

// Moving a file to a new name without ever replacing a file already there.

#include "platform/Files.h"

#include <string>

namespace platform {

/// Moves from to to. Fails with EEXIST when something exists at to, whatever the file system: a rename
/// must never overwrite another map's file. Across file systems the file is copied (bytes, mode and
/// last-write time) and the original removed once the copy is complete.
Result<void> MoveFileNoReplace(const std::string& from, const std::string& to);

/// Gives an existing file a second name (a hard link), never replacing anything: EEXIST when the name is
/// taken; EPERM, ENOTSUP or EXDEV where the file system cannot link.
Result<void> LinkFileNoReplace(const std::string& from, const std::string& to);

/// Removes one name of a file (a link itself, never what it points to).
Result<void> RemoveFileName(const std::string& path);

} // namespace platform
