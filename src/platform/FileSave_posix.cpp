#include "platform/FileSave.h"

#include "platform/FileAttributes_p.h"
#include "platform/FolderHandle_p.h"
#include "platform/PosixFiles_p.h"
#include "platform/TempFiles.h"
#include "platform/UniqueFd_posix_p.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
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

// Writes over the file itself, so that its inode, and with it every hard link, owner and mode, stays.
// The old bytes are first put into a flushed temporary file: a crash midway leaves them beside the map.
Result<void> WriteThroughBackup(int fd, const TFolder& dir, std::string_view bytes) {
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
Result<void> WriteTemp(TTempFile& tmp, const TFolder& dir, std::string_view bytes, mode_t mode) {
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

// Replaces the regular file name of folder, as lstat saw it in st, by a new file holding bytes, with the
// old one's extended attributes and permission bits; the owner is the writer. Where the new file refuses an
// attribute, the old one is written through instead if that changes nothing else: one name, writable by
// this user and by its mode. Otherwise the bytes still replace it, without that attribute: a user who may
// not write the file could not have kept it in it either.
Result<void> ReplaceRegularFile(const TFolder& folder, std::string_view name, std::string_view bytes,
                                struct stat st) {
    constexpr int kOpenFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    const int dirFd = static_cast<int>(folder.Native());
    const std::string leaf(name);
    // Opened for writing where allowed, only to be written should the new file refuse an attribute.
    Fd old(::openat(dirFd, leaf.c_str(), O_RDWR | kOpenFlags));
    const bool writable = old.get() >= 0;
    if (!writable)
        old = Fd(::openat(dirFd, leaf.c_str(), O_RDONLY | kOpenFlags));
    struct stat now {};
    const bool readable = old.get() >= 0 && ::fstat(old.get(), &now) == 0 && S_ISREG(now.st_mode);
    if (readable)
        st = now;

    TTempFile tmp;
    if (Result<void> r = WriteTemp(tmp, folder, bytes, readable ? kOwnerReadWrite : st.st_mode & kModeBits);
        !r.ok())
        return r;
    if (readable && !GiveAttributesAndMode(tmp.Fd(), old.get(), st).ok() && writable && st.st_nlink == 1 &&
        (st.st_mode & kAnyWrite) != 0) {
        tmp.Discard();
        return WriteThroughBackup(old.get(), folder, bytes);
    }
    if (Result<void> r = Flush(tmp); !r.ok())
        return r;
    return tmp.Commit(folder, name, true);
}

Error NotALeaf(const TFolder& folder, std::string_view name) {
    return Refused(EINVAL, "not a single file name", folder.PathOf(name));
}

// Opens the file a save may rewrite, refusing what SaveFileInPlace refuses. A link is followed only while
// it stays beneath the map's folder: a link leading elsewhere would let a collection's file rewrite any
// file of the system. isLink tells that the name itself is a link.
Result<void> OpenRewritable(const TFolder& folder, std::string_view name, Fd& fd, struct stat& st,
                            bool& isLink) {
    const std::string path = folder.PathOf(name);
    if (!IsLeafName(name))
        return NotALeaf(folder, name);
    struct stat lst {};
    if (::fstatat(static_cast<int>(folder.Native()), std::string(name).c_str(), &lst, AT_SYMLINK_NOFOLLOW) !=
        0)
        return Error::FromLastErrno(path);
    isLink = S_ISLNK(lst.st_mode);
    // Opening for writing asks the system whether this user may write the file; nothing is changed yet.
    fd = Fd(detail::OpenBeneath(static_cast<int>(folder.Native()), name, O_RDWR | O_NONBLOCK | O_NOCTTY, 0,
                                true));
    if (fd.get() < 0) {
        if (errno == EXDEV || (errno == ELOOP && isLink))
            return Refused(ELOOP, "is a link to a file outside its folder", path);
        return Error::FromErrno(errno == ELOOP ? EINVAL : errno, path);
    }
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

Result<void> CheckRewritable(const TFolder& folder, std::string_view name) {
    Fd fd(-1);
    struct stat st {};
    bool isLink = false;
    return OpenRewritable(folder, name, fd, st, isLink);
}

Result<void> PrepareSaveInPlace(const TFolder& folder, std::string_view name, std::string_view bytes,
                                const TFileStamp* expected, TTempFile& prepared) {
    prepared.Discard();
    Fd fd(-1);
    struct stat st {};
    bool isLink = false;
    if (Result<void> r = OpenRewritable(folder, name, fd, st, isLink); !r.ok())
        return r;
    if (expected && expected->Valid()) {
        if (!(detail::StampOf(st) == *expected))
            return Refused(FileChangedError, "changed by someone else", folder.PathOf(name));
    }
    // A file with other names, or one reached through a link, is written through: every name and the
    // link keep seeing it.
    if (st.st_nlink > 1 || isLink)
        return WriteThroughBackup(fd.get(), folder, bytes);

    TTempFile tmp;
    if (Result<void> r = WriteTemp(tmp, folder, bytes, kOwnerReadWrite); !r.ok())
        return r;
    // Where the new file cannot be made like the old one (another user's file that this user may write, an
    // attribute the new file refuses), write through the file itself instead: its inode keeps everything.
    if (!GiveOwner(tmp.Fd(), st).ok() || !GiveAttributesAndMode(tmp.Fd(), fd.get(), st).ok()) {
        tmp.Discard();
        return WriteThroughBackup(fd.get(), folder, bytes);
    }
    prepared = std::move(tmp);
    return Result<void>();
}

Result<void> FlushTogether(const std::vector<const TTempFile*>& files) {
    // One flush of each file system the files lie on: the disk then takes them all in one stream, where a
    // flush of each file would wait for the disk once per file.
    std::vector<dev_t> flushed;
    for (const TTempFile* f : files) {
        struct stat st {};
        if (f->Fd() < 0)
            continue;
        if (::fstat(f->Fd(), &st) != 0)
            return Error::FromLastErrno(f->Path());
        if (std::find(flushed.begin(), flushed.end(), st.st_dev) != flushed.end())
            continue;
        if (::syncfs(f->Fd()) != 0)
            return Error::FromLastErrno(f->Path());
        flushed.push_back(st.st_dev);
    }
    return Result<void>();
}

Result<void> WriteFileReplacing(const TFolder& folder, std::string_view name, std::string_view bytes) {
    if (!IsLeafName(name))
        return NotALeaf(folder, name);
    struct stat lst {};
    const bool exists = ::fstatat(static_cast<int>(folder.Native()), std::string(name).c_str(), &lst,
                                  AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && S_ISDIR(lst.st_mode))
        return Error::FromErrno(EISDIR, folder.PathOf(name));
    if (exists && S_ISREG(lst.st_mode))
        return ReplaceRegularFile(folder, name, bytes, lst);
    TTempFile tmp;
    Result<void> r = WriteTemp(tmp, folder, bytes, kNewFileMode & ~detail::CurrentUmask());
    if (r.ok())
        r = Flush(tmp);
    return r.ok() ? tmp.Commit(folder, name, true) : r;
}

Result<void> WriteTempLike(const TFolder& dir, std::string_view bytes, const TFolder& likeFolder,
                           std::string_view likeName, TTempFile& tmp, TTempFlush flush) {
    const std::string like = likeFolder.PathOf(likeName);
    if (!IsLeafName(likeName))
        return NotALeaf(likeFolder, likeName);
    Fd from(::openat(static_cast<int>(likeFolder.Native()), std::string(likeName).c_str(),
                     O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    if (from.get() < 0 || ::fstat(from.get(), &st) != 0)
        return Error::FromLastErrno(like);
    if (!S_ISREG(st.st_mode))
        return Refused(EINVAL, "not a regular file", like);
    Result<void> r = WriteTemp(tmp, dir, bytes, kOwnerReadWrite);
    if (r.ok()) {
        r = GiveOwner(tmp.Fd(), st);
        if (r.ok())
            r = GiveAttributesAndMode(tmp.Fd(), from.get(), st);
        if (!r.ok())
            r = Error{r.code(), like, r.error().Text};
    }
    if (r.ok() && flush == TTempFlush::Now)
        r = Flush(tmp);
    if (!r.ok())
        tmp.Discard();
    return r;
}

} // namespace platform
