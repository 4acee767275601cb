#include "platform/TempFiles.h"

#include "platform/FolderHandle_p.h"
#include "platform/PosixFiles_p.h"
#include "platform/TempFiles_p.h"
#include "platform/UniqueFd_posix_p.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <random>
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
    const bool inFolder = dir_ >= 0;
    const int rc =
        detail::RenameAt(inFolder ? static_cast<int>(dir_) : AT_FDCWD,
                         inFolder ? name_.c_str() : path_.c_str(), AT_FDCWD, finalPath.c_str(), replace);
    if (rc != 0)
        return Error::FromLastErrno(finalPath);
    int closeError = ::close(fd_) == 0 ? 0 : errno;
    if (inFolder)
        ::close(static_cast<int>(dir_));
    fd_ = -1;
    dir_ = -1;
    path_.clear();
    name_.clear();
    if (flushFolder)
        detail::SyncFolder(PathDir(finalPath));
    return closeError ? Error::FromErrno(closeError, finalPath) : Result<void>();
}

void TTempFile::Discard() {
    if (fd_ >= 0) {
        if (dir_ >= 0)
            ::unlinkat(static_cast<int>(dir_), name_.c_str(), 0);
        else
            ::unlink(path_.c_str());
        ::close(fd_);
    }
    if (dir_ >= 0)
        ::close(static_cast<int>(dir_));
    fd_ = -1;
    dir_ = -1;
    path_.clear();
    name_.clear();
}

namespace {

// Six characters of the name, from the same alphabet as mkstemp's.
std::string RandomTempName() {
    constexpr std::string_view alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device device;
    std::string name(detail::kTempPrefix);
    for (int i = 0; i < 6; ++i)
        name += alphabet[device() % alphabet.size()];
    name += detail::kTempSuffix;
    return name;
}

} // namespace

Result<void> LinkIntoPlace(const std::string& existing, const std::string& finalPath, bool flushFolder) {
    const std::string dir = PathDir(finalPath);
    constexpr int kAttempts = 100;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const std::string temp = JoinPath(dir, RandomTempName());
        if (::link(existing.c_str(), temp.c_str()) != 0) {
            if (errno == EEXIST)
                continue;
            return Error::FromLastErrno(finalPath);
        }
        if (::rename(temp.c_str(), finalPath.c_str()) != 0) {
            const int e = errno;
            ::unlink(temp.c_str());
            return Error::FromErrno(e, finalPath);
        }
        // Where finalPath already was a name of the same file, the rename did nothing and the temporary
        // name is still there.
        ::unlink(temp.c_str());
        if (flushFolder)
            detail::SyncFolder(dir);
        return {};
    }
    return Error::FromErrno(EEXIST, finalPath);
}

Result<void> TTempFile::Create(const TFolder& dir, TTempFile& file) {
    file.Discard();
    const int dirFd = static_cast<int>(dir.Native());
    constexpr int kAttempts = 100;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::string name = RandomTempName();
        const int fd =
            ::openat(dirFd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return Error::FromLastErrno(dir.Path());
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int e = errno;
            ::close(fd);
            ::unlinkat(dirFd, name.c_str(), 0);
            return Error::FromErrno(e, dir.Path());
        }
        const int own = ::fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
        if (own < 0) {
            const int e = errno;
            ::close(fd);
            ::unlinkat(dirFd, name.c_str(), 0);
            return Error::FromErrno(e, dir.Path());
        }
        file.fd_ = fd;
        file.dir_ = own;
        file.path_ = dir.PathOf(name);
        file.name_ = std::move(name);
        return {};
    }
    return Error::FromErrno(EEXIST, dir.Path());
}

Result<void> TTempFile::Commit(const TFolder& to, std::string_view name, bool replace, bool flushFolder) {
    if (fd_ < 0 || dir_ < 0)
        return Error::FromErrno(EBADF, to.PathOf(name));
    if (!IsLeafName(name))
        return Error{EINVAL, to.PathOf(name), "not a single file name"};
    if (detail::RenameAt(static_cast<int>(dir_), name_.c_str(), static_cast<int>(to.Native()),
                         std::string(name).c_str(), replace) != 0)
        return Error::FromLastErrno(to.PathOf(name));
    const int closeError = ::close(fd_) == 0 ? 0 : errno;
    ::close(static_cast<int>(dir_));
    fd_ = -1;
    dir_ = -1;
    path_.clear();
    name_.clear();
    if (flushFolder)
        to.Sync();
    return closeError ? Error::FromErrno(closeError, to.PathOf(name)) : Result<void>();
}

void RemoveStaleTempFiles(const TFolder& dir, std::vector<std::string>& removed) {
    detail::UniqueFd listFd(
        ::openat(static_cast<int>(dir.Native()), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (listFd.get() < 0)
        return;
    DIR* d = ::fdopendir(listFd.get());
    if (!d)
        return;
    (void)listFd.release();
    std::vector<std::string> names;
    while (struct dirent* e = ::readdir(d))
        if ((e->d_type == DT_REG || e->d_type == DT_UNKNOWN) && IsTempFileName(e->d_name))
            names.emplace_back(e->d_name);
    ::closedir(d);
    for (const auto& name : names) {
        const int fd = ::openat(static_cast<int>(dir.Native()), name.c_str(),
                                O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat st {};
        // A writer still running holds the lock; only a leftover of a finished run gives it.
        const bool gone = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                          ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                          ::unlinkat(static_cast<int>(dir.Native()), name.c_str(), 0) == 0;
        ::close(fd);
        if (gone)
            removed.push_back(dir.PathOf(name));
    }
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
