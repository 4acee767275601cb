#include "platform/RawFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

int ToFd(FileHandle h) {
    return static_cast<int>(h);
}

Result<FileHandle> HandleOrError(int fd, const std::string& path) {
    if (fd < 0)
        return Error::FromLastErrno(path);
    return FileHandle{fd};
}

Result<void> DoneOrError(bool done) {
    if (!done)
        return Error::FromLastErrno();
    return {};
}

// O_DIRECT is refused at open time with EINVAL by file systems without direct I/O; the caller gets a
// cached handle then. Any other error is a real failure.
Result<FileHandle> OpenMaybeDirect(const std::string& path, int flags, bool direct) {
    if (direct) {
        int fd = ::open(path.c_str(), flags | O_DIRECT | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EINVAL)
            return HandleOrError(fd, path);
    }
    return HandleOrError(::open(path.c_str(), flags | O_CLOEXEC, 0666), path);
}

FileTime ToFileTime(const struct timespec& ts) {
    return {static_cast<int64_t>(ts.tv_sec), static_cast<int32_t>(ts.tv_nsec)};
}

} // namespace

Result<FileHandle> OpenForReading(const std::string& path, bool direct) {
    return OpenMaybeDirect(path, O_RDONLY, direct);
}

Result<FileHandle> OpenForReadingShared(const std::string& path, bool direct) {
    return OpenForReading(path, direct);
}

Result<FileHandle> CreateForWriting(const std::string& path, bool direct) {
    return OpenMaybeDirect(path, O_WRONLY | O_CREAT | O_TRUNC, direct);
}

Result<FileHandle> OpenForWriting(const std::string& path) {
    return HandleOrError(::open(path.c_str(), O_WRONLY | O_CLOEXEC), path);
}

bool IsDirect(FileHandle h) {
    int fl = ::fcntl(ToFd(h), F_GETFL);
    return fl != -1 && (fl & O_DIRECT) != 0;
}

namespace {

// The nearest existing folder of path (path itself when it is one): the file system a new file there
// lands on.
std::string ExistingFolderOf(const std::string& path) {
    struct stat st {};
    std::string dir = path;
    while (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        const auto slash = dir.find_last_of('/');
        if (slash == std::string::npos)
            return ".";
        dir = slash == 0 ? "/" : dir.substr(0, slash);
    }
    return dir;
}

// A file to probe the file system of path with, opened for writing with extraFlags. It has no name
// where the file system can make such files: nothing appears in a folder of the user's, and nothing is
// left when the program is killed. Elsewhere it is a named file, made only inside path itself when path
// is a folder, and removed again; probeName receives its name then. -1 when no probe can be made there.
int OpenProbe(const std::string& path, int extraFlags, std::string& probeName) {
    probeName.clear();
    const std::string dir = ExistingFolderOf(path);
    const int fd = ::open(dir.c_str(), O_WRONLY | O_TMPFILE | O_CLOEXEC | extraFlags, 0600);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != ENOENT))
        return fd;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return -1;
    probeName =
        (path == "/" ? std::string() : path) + "/.tolva-direct-io-probe-" + std::to_string(::getpid());
    return ::open(probeName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | extraFlags, 0600);
}

void CloseProbe(int fd, const std::string& probeName) {
    if (fd >= 0)
        ::close(fd);
    if (!probeName.empty())
        ::unlink(probeName.c_str());
}

} // namespace

bool DirectIoRefused(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        int fd = ::open(path.c_str(), O_RDONLY | O_DIRECT | O_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
        return fd < 0 && errno == EINVAL;
    }
    // Some file systems create the file before they refuse the flag, so a named probe is removed either way.
    std::string probeName;
    const int fd = OpenProbe(path, O_DIRECT, probeName);
    const int err = errno;
    CloseProbe(fd, probeName);
    return fd < 0 && err == EINVAL;
}

int32_t DirectIoAlignment(const std::string& path) {
    std::string probeName;
    const int fd = OpenProbe(path, 0, probeName);
    if (fd < 0) {
        CloseProbe(fd, probeName);
        return 0;
    }
    int32_t unit = 0;
    // The kernel knows it for regular files on file systems that report it.
    struct statx sx {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_DIOALIGN, &sx) == 0 && (sx.stx_mask & STATX_DIOALIGN) != 0)
        unit = sx.stx_dio_offset_align == 0 ? 1 : static_cast<int32_t>(sx.stx_dio_offset_align);
    const int flags = ::fcntl(fd, F_GETFL);
    if (unit == 0 && ::fcntl(fd, F_SETFL, flags | O_DIRECT) != 0)
        unit = 1; // refused: files there are written through the cache
    if (unit == 0) {
        constexpr size_t kMax = 64 * 1024;
        void* buffer = nullptr;
        if (::posix_memalign(&buffer, kMax, kMax) == 0) {
            // What is written is never read; it is set all the same, so that no stale memory goes to a disk.
            std::memset(buffer, 0, kMax);
            for (size_t size = 512; size <= kMax && unit == 0; size *= 2) {
                if (::pwrite(fd, buffer, size, 0) == static_cast<ssize_t>(size))
                    unit = static_cast<int32_t>(size);
                else if (errno != EINVAL)
                    break;
            }
            std::free(buffer);
        }
    }
    CloseProbe(fd, probeName);
    return unit;
}

Result<int64_t> SeekFile(FileHandle h, SeekOrigin origin, int64_t offset) {
    int whence = origin == SeekOrigin::FromStart     ? SEEK_SET
                 : origin == SeekOrigin::FromCurrent ? SEEK_CUR
                                                     : SEEK_END;
    off_t r = ::lseek(ToFd(h), static_cast<off_t>(offset), whence);
    if (r == static_cast<off_t>(-1))
        return Error::FromLastErrno();
    return static_cast<int64_t>(r);
}

Result<int64_t> ReadFile(FileHandle h, void* buffer, int64_t count) {
    auto* p = static_cast<char*>(buffer);
    int64_t done = 0;
    while (done < count) {
        ssize_t n = ::read(ToFd(h), p + done, static_cast<size_t>(count - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Error::FromLastErrno();
        }
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

Result<int64_t> WriteFile(FileHandle h, const void* buffer, int64_t count) {
    const auto* p = static_cast<const char*>(buffer);
    int64_t done = 0;
    while (done < count) {
        ssize_t n = ::write(ToFd(h), p + done, static_cast<size_t>(count - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // A full disk after some bytes: report what was written, as the count tells the caller.
            if (done > 0 && errno == ENOSPC)
                return done;
            return Error::FromLastErrno();
        }
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

Result<void> SetFileLength(FileHandle h, int64_t size, TGrowth growth) {
    struct stat st {};
    if (growth == TGrowth::Reserve && ::fstat(ToFd(h), &st) == 0 && size > st.st_size) {
        // Best effort: file systems without fallocate get a plain (possibly sparse) length below.
        (void)::fallocate(ToFd(h), 0, st.st_size, static_cast<off_t>(size - st.st_size));
    }
    return DoneOrError(::ftruncate(ToFd(h), static_cast<off_t>(size)) == 0);
}

Result<void> SetLastWriteTime(FileHandle h, FileTime time) {
    struct timespec ts[2];
    ts[0].tv_sec = 0;
    ts[0].tv_nsec = UTIME_OMIT;
    ts[1].tv_sec = static_cast<time_t>(time.Seconds);
    ts[1].tv_nsec = static_cast<long>(time.Nanoseconds);
    return DoneOrError(::futimens(ToFd(h), ts) == 0);
}

FileTime GetLastWriteTime(FileHandle h) {
    struct stat st {};
    return ::fstat(ToFd(h), &st) == 0 ? ToFileTime(st.st_mtim) : FileTime{};
}

FileTime GetLastWriteTime(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? ToFileTime(st.st_mtim) : FileTime{};
}

Result<TFileFacts> GetFileFacts(FileHandle h) {
    struct stat st {};
    if (::fstat(ToFd(h), &st) != 0)
        return Error::FromLastErrno();
    return TFileFacts{static_cast<int64_t>(st.st_size), ToFileTime(st.st_mtim)};
}

Result<void> FlushToDisk(FileHandle h) {
    return DoneOrError(::fsync(ToFd(h)) == 0);
}

void PrefetchFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_WILLNEED);
    ::close(fd);
}

void StartWriteBack(FileHandle h) {
#ifdef SYNC_FILE_RANGE_WRITE
    (void)::sync_file_range(ToFd(h), 0, 0, SYNC_FILE_RANGE_WRITE);
#else
    (void)h;
#endif
}

Result<void> CloseFile(FileHandle h) {
    return DoneOrError(::close(ToFd(h)) == 0);
}

Result<void> DeleteFile(const std::string& path) {
    if (::unlink(path.c_str()) != 0)
        return Error::FromLastErrno(path);
    return {};
}

std::vector<TByteRange> HolesOf(FileHandle h, int64_t size) {
    constexpr int64_t kPage = 4096;
    std::vector<TByteRange> holes;
    const int fd = ToFd(h);
    off_t at = 0;
    while (at < size) {
        const off_t hole = ::lseek(fd, at, SEEK_HOLE);
        if (hole < 0 || hole >= size)
            break;
        off_t data = ::lseek(fd, hole, SEEK_DATA);
        // No data after the hole: it runs to the end (ENXIO).
        if (data < 0)
            data = static_cast<off_t>(size);
        const int64_t start = (hole + kPage - 1) / kPage * kPage;
        const int64_t end = std::min<int64_t>(data, size) / kPage * kPage;
        if (end > start)
            holes.push_back({start, end});
        at = data;
    }
    (void)::lseek(fd, 0, SEEK_SET);
    return holes;
}

std::optional<TRegularFile> RegularFileFacts(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    TRegularFile file;
    file.Size = static_cast<int64_t>(st.st_size);
    file.Device = static_cast<uint64_t>(st.st_dev);
    file.Inode = static_cast<uint64_t>(st.st_ino);
    file.Links = static_cast<uint32_t>(st.st_nlink);
    // st_blocks counts 512-byte units whatever the file system's block size.
    file.Sparse = static_cast<int64_t>(st.st_blocks) * 512 < file.Size;
    return file;
}

int64_t RegularFileSize(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return static_cast<int64_t>(st.st_size);
}

Result<void> MakeDirs(const std::string& path) {
    struct stat st {};
    if (path.empty())
        return Error::FromErrno(ENOENT, path);
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return {};
        return Error::FromErrno(ENOTDIR, path);
    }
    auto slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0) {
        std::string parent = path.substr(0, slash);
        if (parent.find_first_not_of('/') != std::string::npos) {
            if (Result<void> made = MakeDirs(parent); !made)
                return made;
        }
    }
    if (::mkdir(path.c_str(), 0777) == 0)
        return {};
    // Another thread or program may have made it meanwhile.
    Error failed = Error::FromLastErrno(path);
    if (failed.Code == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return {};
    return failed;
}

Result<void> RemoveEmptyDir(const std::string& path) {
    return ::rmdir(path.c_str()) == 0 ? Result<void>() : Error::FromLastErrno(path);
}

bool IsSameExistingFile(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

} // namespace platform
