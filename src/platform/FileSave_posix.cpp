#include "platform/FileSave.h"

#include "platform/FolderHandle_p.h"
#include "platform/PosixFiles_p.h"
#include "platform/TempFiles.h"
#include "platform/UniqueFd_posix_p.h"

#include <cerrno>
#include <fcntl.h>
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

Result<void> WriteTemp(TTempFile& tmp, const TFolder& dir, std::string_view bytes, mode_t mode) {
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
    if ((st.st_mode & 0222) == 0)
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

Result<void> SaveFileInPlace(const TFolder& folder, std::string_view name, std::string_view bytes,
                             const TFileStamp* expected) {
    Fd fd(-1);
    struct stat st {};
    bool isLink = false;
    if (Result<void> r = OpenRewritable(folder, name, fd, st, isLink); !r.ok())
        return r;
    if (expected && expected->Valid()) {
        TFileStamp now;
        now.Device = static_cast<uint64_t>(st.st_dev);
        now.Inode = static_cast<uint64_t>(st.st_ino);
        now.Size = static_cast<int64_t>(st.st_size);
        now.MtimeSec = static_cast<int64_t>(st.st_mtim.tv_sec);
        now.MtimeNsec = static_cast<int64_t>(st.st_mtim.tv_nsec);
        if (!(now == *expected))
            return Refused(FileChangedError, "changed by someone else", folder.PathOf(name));
    }
    // A file with other names, or one reached through a link, is written through: every name and the
    // link keep seeing it.
    if (st.st_nlink > 1 || isLink)
        return WriteThroughBackup(fd.get(), folder, bytes);

    TTempFile tmp;
    if (Result<void> r = WriteTemp(tmp, folder, bytes, st.st_mode & 07777); !r.ok())
        return r;
    // A new file belongs to whoever writes it: give it the old owner and group. Where that is not allowed
    // (another user's file that this user may write), write through the file itself instead.
    if ((st.st_uid != ::geteuid() || st.st_gid != ::getegid()) &&
        ::fchown(tmp.Fd(), st.st_uid, st.st_gid) != 0) {
        tmp.Discard();
        return WriteThroughBackup(fd.get(), folder, bytes);
    }
    // fchown may clear the set-id bits: give the mode again.
    ::fchmod(tmp.Fd(), st.st_mode & 07777);
    return tmp.Commit(folder, name, true);
}

Result<void> WriteFileReplacing(const TFolder& folder, std::string_view name, std::string_view bytes) {
    if (!IsLeafName(name))
        return NotALeaf(folder, name);
    struct stat lst {};
    mode_t mode = 0666 & ~detail::CurrentUmask();
    if (::fstatat(static_cast<int>(folder.Native()), std::string(name).c_str(), &lst, AT_SYMLINK_NOFOLLOW) ==
        0) {
        if (S_ISDIR(lst.st_mode))
            return Error::FromErrno(EISDIR, folder.PathOf(name));
        if (S_ISREG(lst.st_mode))
            mode = lst.st_mode & 07777;
    }
    TTempFile tmp;
    if (Result<void> r = WriteTemp(tmp, folder, bytes, mode); !r.ok())
        return r;
    return tmp.Commit(folder, name, true);
}

Result<void> WriteTempLike(const TFolder& dir, std::string_view bytes, const TFolder& likeFolder,
                           std::string_view likeName, TTempFile& tmp) {
    const std::string like = likeFolder.PathOf(likeName);
    if (!IsLeafName(likeName))
        return NotALeaf(likeFolder, likeName);
    struct stat st {};
    if (::fstatat(static_cast<int>(likeFolder.Native()), std::string(likeName).c_str(), &st,
                  AT_SYMLINK_NOFOLLOW) != 0)
        return Error::FromLastErrno(like);
    if (!S_ISREG(st.st_mode))
        return Refused(EINVAL, "not a regular file", like);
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
