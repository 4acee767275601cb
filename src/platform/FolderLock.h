#pragma once

// One writer at a time per folder, among the runs of our programs: an advisory lock on the folder itself,
// so that no lock file is left in a user's folders. The lock goes with the process, a killed run included.
// A folder is known by its identity: two spellings of one folder (a link to it, a second path) are one
// folder, locked once.

#include "platform/FolderHandle.h"

#include <cerrno>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

/// How a run waits for a folder that another run holds.
struct TLockWait {
    /// Called about every LockPollMs while the folder is held, with the folder, who holds it ("process 4242
    /// (velmora-cli)", or "another run" where that cannot be told) and how long this run has waited so far;
    /// false gives up. Without it the run waits for as long as it takes.
    std::function<bool(const std::string& dir, const std::string& holder, int64_t waitedMs)> KeepWaiting;
};

inline constexpr int LockPollMs = 100;

/// The error number of a lock given up because KeepWaiting said so.
inline constexpr int LockGivenUpError = ETIMEDOUT;

class TFolderLocks {
public:
    TFolderLocks() = default;
    ~TFolderLocks();
    TFolderLocks(const TFolderLocks&) = delete;
    TFolderLocks& operator=(const TFolderLocks&) = delete;

    /// Locks the folder unless it is held already, under this or any other spelling. LockGivenUpError when
    /// wait gave up; the folder is then not locked.
    Result<void> Lock(const TFolder& folder, const TLockWait& wait);

    /// Locks every folder of dirs not yet held. They are taken in sorted order, so that two runs locking
    /// overlapping sets never wait for each other in a circle. When another run holds a folder, onWait is
    /// called with it once and the lock is waited for. A folder that cannot be opened is skipped and named
    /// in the result's text; the others are still locked.
    Result<void> Lock(std::vector<std::string> dirs,
                      const std::function<void(const std::string& dir)>& onWait);

    /// Whether the folder of that identity is locked by this object.
    bool Holds(const TFileId& id) const;

    /// Gives every lock back.
    void Release();

private:
    std::vector<TFileId> held_;
    std::vector<intptr_t> fds_; // descriptors or, on Windows, handles
};

} // namespace platform
