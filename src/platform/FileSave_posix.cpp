#include "platform/FileSave.h"

#include "platform/PosixFiles_p.h"
#include "platform/TempFiles.h"
#include "platform/UniqueFd_posix_p.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

using Fd = detail::UniqueFd;

Error Refused(int code, const std::string& why, const std::string& path) {
    return Error{code, path, why};
}

Result<void> PutAll(int fd, std::string_view bytes, off_t at) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, at + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Error::FromLastErrno();
        done += static_cast<size_t>(n);
    }
    return Result<void>();
}

Result<void> GetAll(int fd, std::string& bytes) {
    bytes.clear();
    char buf[65536];
    for (off_t at = 0;;) {
        ssize_t n = ::pread(fd, buf, sizeof buf, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Error::FromLastErrno();
        if (n == 0)
            return Result<void>();
        bytes.append(buf, static_cast<size_t>(n));
        at += n;
    }
}

// The file a map path names, where the save may write: the path itself, or the target of a link that
// stays inside the link's folder. A link leading elsewhere would let a collection's file rewrite any
// file of the system.
Result<void> WritableTarget(const std::string& path, std::string& target) {
    target = path;
    struct stat lst;
    if (::lstat(path.c_str(), &lst) != 0)
        return Error::FromLastErrno(path);
    if (!S_ISLNK(lst.st_mode))
        return Result<void>();
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    const std::string dir = PathDir(path);
    std::unique_ptr<char, decltype(&std::free)> realDir(::realpath(dir.empty() ? "." : dir.c_str(), nullptr),
                                                        &std::free);
    if (!real || !realDir)
        return Error::FromLastErrno(path);
    if (!IsBelowFolder(real.get(), realDir.get()))
        return Refused(ELOOP, "is a link to a file outside its folder", path);
    target = real.get();
    return Result<void>();
}

// Writes over the file itself, so that its inode, and with it every hard link, owner and mode, stays.
// The old bytes are first put into a flushed temporary file: a crash midway leaves them beside the map.
Result<void> WriteThroughBackup(int fd, const std::string& dir, std::string_view bytes) {
    std::string old;
    if (Result<void> r = GetAll(fd, old); !r.ok())
        return r;
    TTempFile backup;
    if (Result<void> r = TTempFile::Create(dir, backup); !r.ok())
        return r;
    if (Result<void> r = PutAll(backup.Fd(), old, 0); !r.ok())
        return r;
    if (::fsync(backup.Fd()) != 0)
        return Error::FromLastErrno();
    if (Result<void> r = PutAll(fd, bytes, 0); !r.ok()) {
        (void)PutAll(fd, old, 0); // best effort: the old bytes back where they were
        return r;
    }
    if (::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0 || ::fsync(fd) != 0) {
        int e = errno;
        (void)PutAll(fd, old, 0);
        return Error::FromErrno(e);
    }
    backup.Discard();
    return Result<void>();
}

Result<void> WriteTemp(TTempFile& tmp, const std::string& dir, std::string_view bytes, mode_t mode) {
    if (Result<void> r = TTempFile::Create(dir, tmp); !r.ok())
        return r;
    if (::fchmod(tmp.Fd(), mode) != 0)
        return Error::FromLastErrno();
    if (Result<void> r = PutAll(tmp.Fd(), bytes, 0); !r.ok())
        return r;
    if (::fsync(tmp.Fd()) != 0)
        return Error::FromLastErrno();
    return Result<void>();
}

// Opens the file a save may rewrite, refusing what SaveFileInPlace refuses.
Result<void> OpenRewritable(const std::string& path, std::string& target, Fd& fd, struct stat& st) {
    if (path.empty())
        return Error::FromErrno(ENOENT, path);
    if (Result<void> r = WritableTarget(path, target); !r.ok())
        return r;
    // Opening for writing asks the system whether this user may write the file; nothing is changed yet.
    fd = Fd(::open(target.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0)
        return Error::FromErrno(errno == ELOOP ? EINVAL : errno, path);
    if (::fstat(fd.get(), &st) != 0)
        return Error::FromLastErrno(path);
    if (!S_ISREG(st.st_mode))
        return Refused(EINVAL, "not a regular file", path);
    // Root may write anything; a file that nobody may write is still one its owner wants kept.
    if ((st.st_mode & 0222) == 0)
        return Error::FromErrno(EACCES, path);
    return Result<void>();
}

} // namespace

Result<void> CheckRewritable(const std::string& path) {
    std::string target;
    Fd fd(-1);
    struct stat st;
    return OpenRewritable(path, target, fd, st);
}

Result<void> SaveFileInPlace(const std::string& path, std::string_view bytes, const TFileStamp* expected) {
    std::string target;
    Fd fd(-1);
    struct stat st;
    if (Result<void> r = OpenRewritable(path, target, fd, st); !r.ok())
        return r;
    if (expected && expected->Valid()) {
        TFileStamp now;
        now.Device = static_cast<uint64_t>(st.st_dev);
        now.Inode = static_cast<uint64_t>(st.st_ino);
        now.Size = static_cast<int64_t>(st.st_size);
        now.MtimeSec = static_cast<int64_t>(st.st_mtim.tv_sec);
        now.MtimeNsec = static_cast<int64_t>(st.st_mtim.tv_nsec);
        if (!(now == *expected))
            return Refused(FileChangedError, "changed by someone else", path);
    }
    const std::string dir = PathDir(target);
    if (st.st_nlink > 1)
        return WriteThroughBackup(fd.get(), dir, bytes);

    TTempFile tmp;
    if (Result<void> r = WriteTemp(tmp, dir, bytes, st.st_mode & 07777); !r.ok())
        return r;
    // A new file belongs to whoever writes it: give it the old owner and group. Where that is not allowed
    // (another user's file that this user may write), write through the file itself instead.
    if ((st.st_uid != ::geteuid() || st.st_gid != ::getegid()) &&
        ::fchown(tmp.Fd(), st.st_uid, st.st_gid) != 0) {
        tmp.Discard();
        return WriteThroughBackup(fd.get(), dir, bytes);
    }
    // fchown may clear the set-id bits: give the mode again.
    ::fchmod(tmp.Fd(), st.st_mode & 07777);
    return tmp.Commit(target, true);
}

Result<void> WriteFileReplacing(const std::string& path, std::string_view bytes) {
    if (path.empty())
        return Error::FromErrno(ENOENT, path);
    struct stat lst;
    mode_t mode = 0666 & ~detail::CurrentUmask();
    if (::lstat(path.c_str(), &lst) == 0) {
        if (S_ISDIR(lst.st_mode))
            return Error::FromErrno(EISDIR, path);
        if (S_ISREG(lst.st_mode))
            mode = lst.st_mode & 07777;
    }
    const std::string dir = PathDir(path);
    TTempFile tmp;
    if (Result<void> r = WriteTemp(tmp, dir, bytes, mode); !r.ok())
        return r;
    return tmp.Commit(path, true);
}

Result<void> WriteTempLike(const std::string& dir, std::string_view bytes, const std::string& like,
                           TTempFile& tmp) {
    struct stat st;
    if (::stat(like.c_str(), &st) != 0)
        return Error::FromLastErrno(like);
    if (Result<void> r = WriteTemp(tmp, dir, bytes, st.st_mode & 07777); !r.ok()) {
        tmp.Discard();
        return r;
    }
    if ((st.st_uid != ::geteuid() || st.st_gid != ::getegid()) &&
        ::fchown(tmp.Fd(), st.st_uid, st.st_gid) != 0) {
        int e = errno;
        tmp.Discard();
        return Error::FromErrno(e, like);
    }
    ::fchmod(tmp.Fd(), st.st_mode & 07777);
    return Result<void>();
}

} // namespace platform
