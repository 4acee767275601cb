#include "operations/WriteGuard.h"

#include "platform/TempFiles.h"

#include <algorithm>

namespace velmora {

std::vector<std::string> MarkedMapFolders(const TMapRows& rows) {
    std::vector<std::string> dirs;
    for (const auto& row : rows)
        if (row->Checked)
            dirs.push_back(platform::PathDir(row->Data.MapFileName));
    std::sort(dirs.begin(), dirs.end());
    dirs.erase(std::unique(dirs.begin(), dirs.end()), dirs.end());
    return dirs;
}

TWriteGuard::TWriteGuard(const std::vector<std::string>& dirs, ICommandHost& host) : host_(host) {
    Add(dirs);
}

void TWriteGuard::Add(const std::vector<std::string>& dirs) {
    // A folder that cannot be opened goes unlocked: a write into it reports its own error.
    (void)locks_.Lock(dirs, [this](const std::string& dir) {
        host_.Log(dir + " - another run is changing this folder, waiting");
    });
    // Only under the lock: a leftover is then surely not being written by a run of ours.
    for (const auto& dir : dirs) {
        std::vector<std::string> removed;
        platform::RemoveStaleTempFiles(dir, removed);
        for (const auto& file : removed)
            host_.Log(file + " - temporary file of an interrupted run removed");
    }
}

} // namespace velmora
