#pragma once

// The system's part of the folder locks: what stands for a folder's lock, and how it is taken and given
// back. Private to the FolderLock files.

#include "platform/FolderHandle.h"
#include "platform/Result.h"

#include <cstdint>
#include <string>

namespace platform::detail {

/// Opens the lock of the folder (not yet taken): a descriptor or a handle.
Result<intptr_t> OpenFolderLock(const TFolder& folder);
/// Takes the lock, waiting at most ms milliseconds for another run to give it up; whether it was taken.
bool TakeFolderLock(intptr_t lock, int ms);
/// Who holds the folder's lock, for the waiting run's message.
std::string FolderLockHolder(const TFolder& folder);
/// Gives the lock back and closes it.
void CloseFolderLock(intptr_t lock);

} // namespace platform::detail
