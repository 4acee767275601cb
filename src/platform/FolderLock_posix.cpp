#include "platform/FolderLock.h"

#include "platform/FolderLock_p.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform::detail {

// The lock is an advisory one on the folder's own descriptor.
Result<intptr_t> OpenFolderLock(const std::string& dir) {
    const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return Error::FromLastErrno(dir);
    return intptr_t{fd};
}

bool TryFolderLock(intptr_t lock) {
    return ::flock(static_cast<int>(lock), LOCK_EX | LOCK_NB) == 0;
}

void WaitForFolderLock(intptr_t lock) {
    while (::flock(static_cast<int>(lock), LOCK_EX) != 0 && errno == EINTR) {
    }
}

void CloseFolderLock(intptr_t lock) {
    ::close(static_cast<int>(lock));
}

} // namespace platform::detail
