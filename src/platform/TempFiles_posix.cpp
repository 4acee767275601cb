#include "platform/TempFiles.h"

#include "platform/PosixFiles_p.h"
#include "platform/TempFiles_p.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
Result<void> TTempFile::Create(const std::string& dir, TTempFile& file) {
    file.Discard();
    std::string path =
        JoinPath(dir, std::string(detail::kTempPrefix) + "XXXXXX" + std::string(detail::kTempSuffix));
    int fd = ::mkostemps(path.data(), static_cast<int>(detail::kTempSuffix.size()), O_CLOEXEC);
    if (fd < 0)
        return Error::FromLastErrno(dir);
    // Held for the file's life, so that another run's cleanup passes over it.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int e = errno;
        ::close(fd);
        ::unlink(path.c_str());
        return Error::FromErrno(e, dir);
    }
    file.fd_ = fd;
    file.path_ = std::move(path);
    return Result<void>();
}

Result<void> TTempFile::Create(const std::string& dir, TTempFile& file, bool direct) {
    Result<void> r = Create(dir, file);
    if (!r.ok() || !direct)
        return r;
    // Set after the create, so that a file system that refuses it leaves no file behind: it then
    // stays cached.
    const int flags = ::fcntl(file.fd_, F_GETFL);
    if (flags != -1 && ::fcntl(file.fd_, F_SETFL, flags | O_DIRECT) != 0 && errno != EINVAL) {
        const int e = errno;
        file.Discard();
        return Error::FromErrno(e, dir);
    }
    return r;
}

Result<void> TTempFile::TakeModeOf(const std::string& finalPath) {
    if (fd_ < 0)
        return Error::FromErrno(EBADF, path_);
    struct stat st {};
    const mode_t mode =
        ::stat(finalPath.c_str(), &st) == 0 ? st.st_mode & 07777 : 0666 & ~detail::CurrentUmask();
    return ::fchmod(fd_, mode) == 0 ? Result<void>() : Error::FromLastErrno(path_);
}

Result<void> TTempFile::Commit(const std::string& finalPath, bool replace, bool flushFolder) {
    if (fd_ < 0)
        return Error::FromErrno(EBADF, finalPath);
    int rc = replace ? ::rename(path_.c_str(), finalPath.c_str())
                     : ::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, finalPath.c_str(), RENAME_NOREPLACE);
    if (rc != 0 && !replace && (errno == EINVAL || errno == ENOSYS)) {
        // File systems without an exclusive rename: a hard link fails as well when the name exists.
        rc = ::link(path_.c_str(), finalPath.c_str());
        if (rc == 0)
            ::unlink(path_.c_str());
    }
    if (rc != 0)
        return Error::FromLastErrno(finalPath);
    int closeError = ::close(fd_) == 0 ? 0 : errno;
    fd_ = -1;
    path_.clear();
    if (flushFolder)
        detail::SyncFolder(PathDir(finalPath));
    return closeError ? Error::FromErrno(closeError, finalPath) : Result<void>();
}

void TTempFile::Discard() {
    if (fd_ >= 0) {
        ::unlink(path_.c_str());
        ::close(fd_);
    }
    fd_ = -1;
    path_.clear();
}

bool detail::RemoveIfUnheld(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    // A writer still running holds the lock; only a leftover of a finished run gives it.
    const bool removed = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(path.c_str()) == 0;
    ::close(fd);
    return removed;
}

} // namespace platform
