#pragma once

// What a command that rewrites or renames map files does before it writes in a folder: it takes the
// folder's write lock, so that a second run waits instead of interleaving with it, and removes the
// temporary files that an interrupted run left there.

#include "operations/CommandHost.h"
#include "operations/MapList.h"
#include "platform/FolderLock.h"

#include <string>
#include <vector>

namespace velmora {

/// The folders of the marked rows' map files.
std::vector<std::string> MarkedMapFolders(const TMapRows& rows);

class TWriteGuard {
public:
    /// Locks the folders (logging "<folder> - another run is changing this folder, waiting" while it
    /// waits) and logs "<file> - temporary file of an interrupted run removed" for each leftover removed.
    TWriteGuard(const std::vector<std::string>& dirs, ICommandHost& host);
    /// Locks further folders as the command reaches them.
    void Add(const std::vector<std::string>& dirs);

private:
    ICommandHost& host_;
    platform::TFolderLocks locks_;
};

} // namespace velmora
