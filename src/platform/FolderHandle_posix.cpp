/*
 * Reaches files and folders through an open folder's descriptor with the Linux *at calls, so a
 * later change to the path that led there does not redirect them. Routines that take a single name
 * check it with IsLeafName first, which leaves the kernel no separators to walk. Deeper paths go
 * through OpenBeneath, which asks openat2 to stay beneath the folder and falls back to
 * WalkBeneath. New descriptors pass through Adopt, which checks that they are folders and records
 * their identity before a TFolder owns them.
 */
#include "platform/FolderHandle.h"

#include "platform/FolderHandle_p.h"
#include "platform/PosixFiles_p.h"
#include "platform/UniqueFd_posix_p.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

using Fd = detail::UniqueFd;

TFileId IdOf(const struct stat& st) {
    return TFileId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

// A TFolder that is not open gives -1, which the *at calls refuse with EBADF for a relative name.
// It is not AT_FDCWD, so the current directory is never used by mistake.
int FdOf(const TFolder& folder) {
    return static_cast<int>(folder.Native());
}

Error NotALeaf(std::string_view name, const TFolder& folder) {
    return Error{EINVAL, folder.PathOf(name), "not a single file name"};
}

// Kernels before 5.6 have no openat2: the walk goes one name at a time, refuses "..", and follows no link
// at all, which keeps it beneath the folder at the price of refusing links that would stay inside.
int WalkBeneath(int dirfd, std::string_view relative, int flags, mode_t mode) {
    if (!relative.empty() && relative.front() == '/') {
        errno = EXDEV;
        return -1;
    }
    const std::vector<std::string_view> names = detail::RelativeNames(relative);
    // A duplicate, because current closes what it holds at each step and the caller's dirfd must
    // stay open.
    Fd current(::fcntl(dirfd, F_DUPFD_CLOEXEC, 0));
    if (current.get() < 0)
        return -1;
    // Only the folder itself is meant, as with "." or "a"-less paths like "./". It exists already,
    // and open refuses a folder when asked to create, so the creating flags are dropped.
    if (names.empty())
        return ::openat(current.get(), ".", (flags & ~(O_CREAT | O_EXCL)) | O_CLOEXEC, mode);
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string name(names[i]);
        if (name == "..") {
            errno = EXDEV;
            return -1;
        }
        if (i + 1 == names.size())
            return ::openat(current.get(), name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
        // O_PATH needs no read permission on the folders passed through, only the right to search
        // them. O_NOFOLLOW and O_DIRECTORY together make a link in the middle fail.
        Fd next(::openat(current.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.get() < 0)
            return -1;
        current = std::move(next);
    }
    return -1;
}

} // namespace

namespace detail {

int OpenBeneath(int dirfd, std::string_view relative, int flags, mode_t mode, bool followLinks) {
    const std::string rel(relative.empty() ? std::string_view(".") : relative);
    struct open_how how {};
    how.flags = static_cast<uint64_t>(flags | O_CLOEXEC);
    // openat2 fails with EINVAL when a mode is given without a creating flag, where open would
    // ignore it.
    how.mode = (flags & O_CREAT) ? mode : 0;
    // RESOLVE_NO_MAGICLINKS also refuses the links in /proc that jump straight to an open file or
    // folder.
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS | (followLinks ? 0 : RESOLVE_NO_SYMLINKS);
    long fd;
    do {
        // EAGAIN means that a rename or mount change elsewhere kept the kernel from proving that
        // the walk stayed beneath the folder, so it is tried again.
        fd = ::syscall(SYS_openat2, dirfd, rel.c_str(), &how, sizeof how);
    } while (fd < 0 && errno == EAGAIN);
    // Other errors are final: falling back on EXDEV or ENOENT would only repeat the refusal.
    // followLinks is not passed on, since the walk follows no link either way.
    if (fd >= 0 || (errno != ENOSYS && errno != EPERM))
        return static_cast<int>(fd);
    // Without openat2 (an older kernel, or a sandbox that forbids it) the walk below does the same.
    return WalkBeneath(dirfd, rel, flags, mode);
}

// Link can only come from a stat that did not follow the name, as in Kind. Pipes, sockets and
// devices are Other.
TEntryKind KindOfMode(mode_t mode) {
    if (S_ISREG(mode))
        return TEntryKind::RegularFile;
    if (S_ISDIR(mode))
        return TEntryKind::Folder;
    if (S_ISLNK(mode))
        return TEntryKind::Link;
    return TEntryKind::Other;
}

int RenameAt(int fromDir, const char* from, int toDir, const char* to, bool replace) {
    int rc = ::renameat2(fromDir, from, toDir, to, replace ? 0 : RENAME_NOREPLACE);
    // Only the exclusive rename has a fallback. Linking before unlinking means the file has a name
    // throughout. Folders cannot be hard linked, so for them the fallback fails.
    if (rc != 0 && !replace && (errno == EINVAL || errno == ENOSYS)) {
        // File systems without an exclusive rename: a hard link fails as well when the name exists.
        rc = ::linkat(fromDir, from, toDir, to, 0);
        if (rc == 0)
            ::unlinkat(fromDir, from, 0);
    }
    return rc;
}

} // namespace detail

// The null check matters because names reach the kernel as C strings: "a", a null and "b" would
// otherwise act on "a".
bool IsLeafName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

void TFolder::Close() {
    if (native_ >= 0)
        ::close(static_cast<int>(native_));
    native_ = -1;
}

// Owns the descriptor from the first line, so both failures close it. It is released to the
// TFolder only once the checks have passed.
Result<TFolder> TFolder::Adopt(intptr_t native, std::string path) {
    Fd fd(static_cast<int>(native));
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return Error::FromLastErrno(path);
    if (!S_ISDIR(st.st_mode))
        return Error::FromErrno(ENOTDIR, path);
    TFolder folder;
    folder.native_ = fd.release();
    folder.path_ = std::move(path);
    folder.id_ = IdOf(st);
    return folder;
}

Result<TFolder> TFolder::Open(const std::string& path) {
    Fd fd(::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0)
        return Error::FromLastErrno(path);
    return Adopt(fd.release(), path);
}

Result<TFolder> TFolder::OpenFolder(std::string_view relative) const {
    // Both spellings of the folder itself keep its path as it is, without a "." added.
    const std::string path = relative.empty() || relative == "." ? path_ : PathOf(relative);
    Fd fd(detail::OpenBeneath(FdOf(*this), relative, O_RDONLY | O_DIRECTORY, 0, true));
    if (fd.get() < 0)
        return Error::FromLastErrno(path);
    return Adopt(fd.release(), path);
}

Result<TFolder> TFolder::MakeFolder(std::string_view relative, std::vector<TMadeFolder>* made) const {
    // Starts from a second handle on this folder and goes down one level at a time, each step
    // confined to the folder before it. For "a/b" where a exists, mkdirat gives EEXIST for a,
    // which is opened, then b is made and opened, and made receives only b.
    Result<TFolder> current = OpenFolder("");
    for (const std::string_view name : detail::RelativeNames(relative)) {
        if (!current)
            break;
        const std::string part(name);
        const std::string path = current.value().PathOf(part);
        // mkdirat never follows a link at the name; the step into it is the walk's, beneath the folder.
        const bool making = IsLeafName(part) && ::mkdirat(FdOf(current.value()), part.c_str(), 0777) == 0;
        // EEXIST is no failure yet: the name may be a folder already there, and OpenFolder below
        // finds out. A name such as ".." is not made at all and goes straight to that step.
        if (!making && IsLeafName(part) && errno != EEXIST)
            return Error::FromLastErrno(path);
        current = current.value().OpenFolder(part);
        if (!current && current.code() == ELOOP)
            return Error{EXDEV, PathOf(relative), "leads out of the folder"};
        // Recorded as soon as the folder is open, so after a failure deeper down the caller still
        // knows which folders were made.
        if (making && made && current)
            made->push_back({path, current.value().Id()});
    }
    if (!current)
        return current.error();
    current.value().path_ = relative.empty() || relative == "." ? path_ : PathOf(relative);
    return current;
}

Result<void> TFolder::RemoveEmptyFolder(std::string_view name) const {
    if (!IsLeafName(name))
        return NotALeaf(name, *this);
    // AT_REMOVEDIR makes unlinkat act as rmdir. The copy into a string supplies the closing null
    // that a string_view lacks.
    if (::unlinkat(FdOf(*this), std::string(name).c_str(), AT_REMOVEDIR) != 0)
        return Error::FromLastErrno(PathOf(name));
    return {};
}

Result<TEntryKind> TFolder::Kind(std::string_view name) const {
    if (!IsLeafName(name))
        return NotALeaf(name, *this);
    struct stat st {};
    if (::fstatat(FdOf(*this), std::string(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        // Only a missing name counts as None; a refused permission, for one, stays an error.
        if (errno == ENOENT)
            return TEntryKind::None;
        return Error::FromLastErrno(PathOf(name));
    }
    return detail::KindOfMode(st.st_mode);
}

namespace {

// Opens a leaf that must be a regular file, never through a link, without blocking on a pipe.
Result<int> OpenRegularLeaf(const TFolder& folder, std::string_view name, int access, struct stat& st) {
    // On success the caller owns the descriptor and must close it, as ReadFile does through Fd.
    if (!IsLeafName(name))
        return NotALeaf(name, folder);
    const int fd = ::openat(FdOf(folder), std::string(name).c_str(),
                            access | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return Error::FromLastErrno(folder.PathOf(name));
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // A folder can be opened for reading, so it is turned away here. If fstat failed, st still
        // holds the caller's zeros and the code is EINVAL.
        const int e = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        return Error{e, folder.PathOf(name), "not a regular file"};
    }
    return fd;
}

} // namespace

Result<TFileStamp> TFolder::Stamp(std::string_view name) const {
    if (!IsLeafName(name))
        return NotALeaf(name, *this);
    // O_PATH needs no right to read the file and does not wait on a pipe; fstat works on such a
    // descriptor all the same.
    Fd fd(detail::OpenBeneath(FdOf(*this), name, O_PATH, 0, true));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0)
        return Error::FromLastErrno(PathOf(name));
    if (!S_ISREG(st.st_mode))
        return Error{EINVAL, PathOf(name), "not a regular file"};
    return detail::StampOf(st);
}

Result<void> TFolder::ReadFile(std::string_view name, std::string& bytes, TFileStamp* stamp) const {
    bytes.clear();
    struct stat st {};
    Result<int> opened = OpenRegularLeaf(*this, name, O_RDONLY, st);
    if (!opened)
        return opened.error();
    Fd fd(opened.value());
    if (stamp)
        *stamp = detail::StampOf(st);
    // Only saves reallocations. ReadToEnd goes on until a read returns 0, so a file that grew
    // since fstat is still read to its end.
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    return detail::ReadToEnd(fd.get(), bytes, PathOf(name));
}

Result<void> TFolder::Remove(std::string_view name) const {
    if (!IsLeafName(name))
        return NotALeaf(name, *this);
    // Without AT_REMOVEDIR a folder is refused, so this removes only names that are not folders.
    if (::unlinkat(FdOf(*this), std::string(name).c_str(), 0) != 0)
        return Error::FromLastErrno(PathOf(name));
    return {};
}

Result<void> TFolder::Rename(std::string_view name, const TFolder& to, std::string_view toName,
                             bool replace) const {
    if (!IsLeafName(name))
        return NotALeaf(name, *this);
    if (!IsLeafName(toName))
        return NotALeaf(toName, to);
    const int rc = detail::RenameAt(FdOf(*this), std::string(name).c_str(), FdOf(to),
                                    std::string(toName).c_str(), replace);
    // The error names the destination, even when the source was at fault.
    if (rc != 0)
        return Error::FromLastErrno(to.PathOf(toName));
    return {};
}

Result<void> TFolder::Link(std::string_view name, const TFolder& to, std::string_view toName) const {
    if (!IsLeafName(name))
        return NotALeaf(name, *this);
    if (!IsLeafName(toName))
        return NotALeaf(toName, to);
    // linkat without AT_SYMLINK_FOLLOW links a link itself, never what it points to.
    if (::linkat(FdOf(*this), std::string(name).c_str(), FdOf(to), std::string(toName).c_str(), 0) != 0)
        return Error::FromLastErrno(to.PathOf(toName));
    return {};
}

// Makes names added or removed in the folder last through a crash; the data of its files needs its
// own fsync. A folder that is not open is skipped.
void TFolder::Sync() const {
    if (native_ >= 0)
        ::fsync(FdOf(*this));
}

} // namespace platform
