#pragma once

// The system's part of the folder locks: what stands for a folder's lock, and how it is taken and given
// back. Private to the FolderLock files.

#include "platform/Result.h"

#include <cstdint>
#include <string>

namespace platform::detail {

/// Opens the lock of dir (not yet taken): a descriptor or a handle. An error when dir cannot be opened.
Result<intptr_t> OpenFolderLock(const std::string& dir);
/// Takes the lock if nobody holds it; false when another run does.
bool TryFolderLock(intptr_t lock);
/// Takes the lock, waiting for as long as another run holds it.
void WaitForFolderLock(intptr_t lock);
/// Gives the lock back and closes it.
void CloseFolderLock(intptr_t lock);

} // namespace platform::detail
