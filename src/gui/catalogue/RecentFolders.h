#pragma once

// The folders last opened, newest first, for Directory > Recent: section "recent" of vlm.ini, keys
// Folder1 to Folder10 with Subdirs1 to Subdirs10 (1: opened with its subfolders). A key that is missing or
// empty ends nothing: the entries that are there are taken in their order.

#include "platform/Result.h"

#include <cstddef>
#include <string>
#include <vector>

namespace velmora {

struct TRecentFolder {
    std::string Folder;
    bool WithSubdirs = false;
    bool operator==(const TRecentFolder& other) const {
        return Folder == other.Folder && WithSubdirs == other.WithSubdirs;
    }
};

using TRecentFolders = std::vector<TRecentFolder>;

inline constexpr std::size_t RecentFoldersKept = 10;

TRecentFolders ReadRecentFolders(const std::string& fileName);
/// Writes section "recent"; every other section and key of the file stays as it was.
platform::Result<void> WriteRecentFolders(const std::string& fileName, const TRecentFolders& folders);
/// Puts folder first; an earlier entry of the same folder goes, and so do the entries past the tenth.
void AddRecentFolder(TRecentFolders& folders, const TRecentFolder& folder);

} // namespace velmora
