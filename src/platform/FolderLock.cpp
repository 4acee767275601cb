#include "platform/FolderLock.h"

#include "platform/FolderLock_p.h"

#include <algorithm>

namespace platform {

TFolderLocks::~TFolderLocks() {
    Release();
}

Result<void> TFolderLocks::Lock(std::vector<std::string> dirs,
                                const std::function<void(const std::string& dir)>& onWait) {
    std::sort(dirs.begin(), dirs.end());
    dirs.erase(std::unique(dirs.begin(), dirs.end()), dirs.end());
    Result<void> result;
    for (const auto& dir : dirs) {
        if (std::find(held_.begin(), held_.end(), dir) != held_.end())
            continue;
        Result<intptr_t> lock = detail::OpenFolderLock(dir);
        if (!lock.ok()) {
            Error e = lock.error();
            e.Text = dir + ": " + e.Text;
            result = std::move(e);
            continue;
        }
        if (!detail::TryFolderLock(lock.value())) {
            if (onWait)
                onWait(dir);
            detail::WaitForFolderLock(lock.value());
        }
        held_.push_back(dir);
        fds_.push_back(lock.value());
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
