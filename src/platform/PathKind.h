#pragma once

// What a path names before anything is written to it, and which folders it lies in: a copy asks both of
// its destinations, so that it replaces only what it may and never copies a folder into itself.

#include "platform/FolderHandle.h"
#include "platform/Result.h"

#include <string>
#include <vector>

namespace platform {

/// What the path names now, its last link not followed; TEntryKind::None when nothing has that name
/// (or a folder on its way is missing).
Result<TEntryKind> PathKind(const std::string& path);

/// The identities of the folder path names (or, when that does not exist yet, of its nearest existing
/// parent) and of every folder above it up to the root, nearest first. The folders are those the system
/// reaches by "..", whatever links the path's text went through.
Result<std::vector<TFileId>> FoldersAbove(const std::string& path);

} // namespace platform
