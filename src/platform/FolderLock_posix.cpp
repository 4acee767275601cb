#include "platform/FolderLock.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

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
        int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            Error e = Error::FromLastErrno(dir);
            e.Text = dir + ": " + e.Text;
            result = std::move(e);
            continue;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (onWait)
                onWait(dir);
            while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
        held_.push_back(dir);
        fds_.push_back(fd);
    }
    return result;
}

void TFolderLocks::Release() {
    for (intptr_t fd : fds_)
        ::close(static_cast<int>(fd));
    fds_.clear();
    held_.clear();
}

} // namespace platform
