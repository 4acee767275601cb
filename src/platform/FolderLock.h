#pragma once

// One writer at a time per folder, among the runs of our programs: an advisory lock on the folder itself,
// so that no lock file is left in a user's folders. The lock goes with the process, a killed run included.

#include "platform/Files.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

class TFolderLocks {
public:
    TFolderLocks() = default;
    ~TFolderLocks();
    TFolderLocks(const TFolderLocks&) = delete;
    TFolderLocks& operator=(const TFolderLocks&) = delete;

    /// Locks every folder of dirs not yet held. They are taken in sorted order, so that two runs locking
    /// overlapping sets never wait for each other in a circle. When another run holds a folder, onWait is
    /// called with it once and the lock is waited for. A folder that cannot be opened is skipped and named
    /// in the result's text; the others are still locked.
    Result<void> Lock(std::vector<std::string> dirs,
                      const std::function<void(const std::string& dir)>& onWait);

    /// Gives every lock back.
    void Release();

private:
    std::vector<std::string> held_;
    std::vector<intptr_t> fds_; // descriptors or, on Windows, handles
};

} // namespace platform
