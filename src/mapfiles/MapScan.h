#pragma once

// Finding the map files of one folder or of a whole tree. Both the window and velmora-cli list
// through these, so that both meet the files in the same order: the order in which the file
// system gives a directory's entries (nothing sorts them), depth first for a tree.
// Directories are never reported as map files, whatever their name.

#include "platform/Files.h"

#include <functional>
#include <string>
#include <vector>

namespace mapfiles {

/// Whether a file name ends in ".map" in any letter case (Windows matches "*.map" case-blind).
bool HasMapExtension(std::string_view name);

/// The map files directly in dir (names ending in ".map" in any letter case), each as dir joined
/// with the name, in the file system's order. Fails when dir cannot be listed.
platform::Result<void> ListMapFiles(const std::string& dir, std::vector<std::string>& files);

using PNewFile = std::function<void(const std::string& FileName)>;
using PNewDir = std::function<void(const std::string& Dir)>;
using PDirError = std::function<void(const std::string& Dir, const platform::Error& Error)>;

/// Walks a directory tree depth first and reports the files whose extension (the text from the
/// last dot of the name, dot included) equals Extension exactly, letter case included.
class TTreeWalker {
public:
    /// Deepest level entered below TargetPath.
    static constexpr int MaxDepth = 1024;

    std::string Extension;
    PNewFile OnNewFile; // a matching file, as its full path
    PNewDir OnNewDir;   // each directory entered, the start included, ending in a separator
    /// A directory that cannot be listed; when unassigned such a directory is passed over.
    PDirError OnDirError;

    const std::string& TargetPath() const { return targetPath_; }
    /// The folder to walk; a separator is appended when the text does not end with one.
    void SetTargetPath(const std::string& path);

    /// Walks TargetPath and everything below it, down to MaxDepth. Links to directories are not
    /// entered, so that a link loop cannot multiply the walk.
    void Walk();

private:
    void Enter(const std::string& dir, int depth);

    std::string targetPath_;
};

/// The map files of dir (ListMapFiles, ".map" in any letter case), or with recursive of dir and every
/// folder below it (TTreeWalker, ".map" exactly), each reported to onFile as its full path. A folder
/// that cannot be listed goes to onDirError, or is passed over when that is unassigned.
void ForEachMapFile(const std::string& dir, bool recursive, const PNewFile& onFile,
                    const PDirError& onDirError = {});

} // namespace mapfiles
