#include "platform/FileSave.h"

#include "platform/FileAttributes_p.h"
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

constexpr mode_t kModeBits = 07777;
constexpr mode_t kAnyWrite = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr mode_t kNewFileMode = 0666;
// A temporary file being made like another is the owner's alone until given the other's mode: an ACL it
// inherited from its folder could deny the owner the attributes still to be written.
constexpr mode_t kOwnerReadWrite = S_IRUSR | S_IWUSR;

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

// A new temporary file in dir holding bytes, with the permission bits mode; flushed by Flush once it has
// been given everything else it carries.
Result<void> WriteTemp(TTempFile& tmp, const std::string& dir, std::string_view bytes, mode_t mode) {
    if (Result<void> r = TTempFile::Create(dir, tmp); !r.ok())
        return r;
    if (::fchmod(tmp.Fd(), mode) != 0)
        return Error::FromLastErrno();
    return PutAll(tmp.Fd(), bytes, 0);
}

Result<void> Flush(const TTempFile& tmp) {
    return ::fsync(tmp.Fd()) == 0 ? Result<void>() : Error::FromLastErrno();
}

// A new file belongs to whoever writes it: gives it the owner and group st names. Goes before the
// attributes and the mode, since a change of owner clears the set-id bits and file capabilities.
Result<void> GiveOwner(int fd, const struct stat& st) {
    if ((st.st_uid != ::geteuid() || st.st_gid != ::getegid()) && ::fchown(fd, st.st_uid, st.st_gid) != 0)
        return Error::FromLastErrno();
    return Result<void>();
}

// Gives the file at fd the extended attributes of the file at fromFd and its permission bits, st. The mode
// goes last: an ACL written rewrites the group bits and may drop set-group-id, and the mode written after
// it puts those back while writing into the ACL's mask the very bits the mask had. The mode is given even
// where an attribute was refused; the refusal is then the result.
Result<void> GiveAttributesAndMode(int fd, int fromFd, const struct stat& st) {
    Result<void> attributes = detail::CopyExtendedAttributes(fromFd, fd);
    if (::fchmod(fd, st.st_mode & kModeBits) != 0)
        return Error::FromLastErrno();
    return attributes;
}

// Replaces the regular file at path, as lstat saw it in st, by a new file holding bytes, with the old
// one's extended attributes and permission bits; the owner is the writer. Where the new file refuses an
// attribute, the old one is written through instead if that changes nothing else: one name, writable by
// this user and by its mode. Otherwise the bytes still replace it, without that attribute: a user who may
// not write the file could not have kept it in it either.
Result<void> ReplaceRegularFile(const std::string& path, const std::string& dir, std::string_view bytes,
                                struct stat st) {
    constexpr int kOpenFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    // Opened for writing where allowed, only to be written should the new file refuse an attribute.
    Fd old(::open(path.c_str(), O_RDWR | kOpenFlags));
    const bool writable = old.get() >= 0;
    if (!writable)
        old = Fd(::open(path.c_str(), O_RDONLY | kOpenFlags));
    struct stat now;
    const bool readable = old.get() >= 0 && ::fstat(old.get(), &now) == 0 && S_ISREG(now.st_mode);
    if (readable)
        st = now;

    TTempFile tmp;
    if (Result<void> r = WriteTemp(tmp, dir, bytes, readable ? kOwnerReadWrite : st.st_mode & kModeBits);
        !r.ok())
        return r;
    if (readable && !GiveAttributesAndMode(tmp.Fd(), old.get(), st).ok() && writable && st.st_nlink == 1 &&
        (st.st_mode & kAnyWrite) != 0) {
        tmp.Discard();
        return WriteThroughBackup(old.get(), dir, bytes);
    }
    if (Result<void> r = Flush(tmp); !r.ok())
        return r;
    return tmp.Commit(path, true);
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
    if ((st.st_mode & kAnyWrite) == 0)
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
    if (Result<void> r = WriteTemp(tmp, dir, bytes, kOwnerReadWrite); !r.ok())
        return r;
    // Where the new file cannot be made like the old one (another user's file that this user may write, an
    // attribute the new file refuses), write through the file itself instead: its inode keeps everything.
    if (!GiveOwner(tmp.Fd(), st).ok() || !GiveAttributesAndMode(tmp.Fd(), fd.get(), st).ok()) {
        tmp.Discard();
        return WriteThroughBackup(fd.get(), dir, bytes);
    }
    if (Result<void> r = Flush(tmp); !r.ok())
        return r;
    return tmp.Commit(target, true);
}

Result<void> WriteFileReplacing(const std::string& path, std::string_view bytes) {
    if (path.empty())
        return Error::FromErrno(ENOENT, path);
    struct stat lst;
    const bool exists = ::lstat(path.c_str(), &lst) == 0;
    if (exists && S_ISDIR(lst.st_mode))
        return Error::FromErrno(EISDIR, path);
    const std::string dir = PathDir(path);
    if (exists && S_ISREG(lst.st_mode))
        return ReplaceRegularFile(path, dir, bytes, lst);
    TTempFile tmp;
    Result<void> r = WriteTemp(tmp, dir, bytes, kNewFileMode & ~detail::CurrentUmask());
    if (r.ok())
        r = Flush(tmp);
    return r.ok() ? tmp.Commit(path, true) : r;
}

Result<void> WriteTempLike(const std::string& dir, std::string_view bytes, const std::string& like,
                           TTempFile& tmp) {
    Fd from(::open(like.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st;
    if (from.get() < 0 || ::fstat(from.get(), &st) != 0)
        return Error::FromLastErrno(like);
    Result<void> r = WriteTemp(tmp, dir, bytes, kOwnerReadWrite);
    if (r.ok()) {
        r = GiveOwner(tmp.Fd(), st);
        if (r.ok())
            r = GiveAttributesAndMode(tmp.Fd(), from.get(), st);
        if (!r.ok())
            r = Error{r.code(), like, r.error().Text};
    }
    if (r.ok())
        r = Flush(tmp);
    if (!r.ok())
        tmp.Discard();
    return r;
}

} // namespace platform
