/*
 * Keeps a set of folder locks keyed by folder identity and gives them back together in Release,
 * which the destructor also calls. The Lock for one folder does the polling and the bookkeeping;
 * the Lock for a list opens each folder and goes through it with a wait that never gives up. held_
 * and fds_ grow and are cleared together.
 */
#include "platform/FolderLock.h"

#include "platform/FolderLock_p.h"

#include <algorithm>
#include <cerrno>

namespace platform {

TFolderLocks::~TFolderLocks() {
    Release();
}

bool TFolderLocks::Holds(const TFileId& id) const {
    return std::find(held_.begin(), held_.end(), id) != held_.end();
}

Result<void> TFolderLocks::Lock(const TFolder& folder, const TLockWait& wait) {
    if (Holds(folder.Id()))
        return {};
    Result<intptr_t> lock = detail::OpenFolderLock(folder);
    if (!lock.ok())
        return lock.error();
    int64_t waited = 0;
    std::string holder;
    // The first try does not wait, so a free folder costs no delay. waited then becomes 1 to mark
    // that try as done, and later rounds add LockPollMs: 0, 1, 101, 201. It counts rounds and is
    // not a measured time.
    while (!detail::TakeFolderLock(lock.value(), waited == 0 ? 0 : LockPollMs)) {
        if (holder.empty())
            holder = detail::FolderLockHolder(folder);
        if (wait.KeepWaiting && !wait.KeepWaiting(folder.Path(), holder, waited)) {
            detail::CloseFolderLock(lock.value());
            return Error{LockGivenUpError, folder.Path(),
                         "held by " + holder + "; gave up waiting after " + std::to_string(waited / 1000) +
                             " s"};
        }
        waited += waited == 0 ? 1 : LockPollMs;
    }
    held_.push_back(folder.Id());
    fds_.push_back(lock.value());
    return {};
}

Result<void> TFolderLocks::Lock(std::vector<std::string> dirs,
                                const std::function<void(const std::string& dir)>& onWait) {
    std::sort(dirs.begin(), dirs.end());
    // Drops equal texts only; two spellings of one folder are caught by Holds.
    dirs.erase(std::unique(dirs.begin(), dirs.end()), dirs.end());
    Result<void> result;
    for (const auto& dir : dirs) {
        Result<TFolder> folder = TFolder::Open(dir);
        if (!folder.ok()) {
            Error e = folder.error();
            e.Text = dir + ": " + e.Text;
            result = std::move(e);
            continue;
        }
        bool told = false;
        const TLockWait wait{[&](const std::string& d, const std::string&, int64_t) {
            if (!told && onWait)
                onWait(d);
            told = true;
            return true;
        }};
        if (Result<void> r = Lock(folder.value(), wait); !r)
            result = r;
    }
    return result;
}

void TFolderLocks::Release() {
    for (intptr_t lock : fds_)
        detail::CloseFolderLock(lock);
    fds_.clear();
    held_.clear();
}

} // namespace platform
