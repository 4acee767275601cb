#include "platform/FileCopy.h"

#include "platform/FolderHandle_p.h"
#include "platform/KeepAttributes_p.h"
#include "platform/RawFile.h"
#include "platform/SizeChange.h"
#include "platform/TempFiles.h"
#include "platform/UniqueFd_posix_p.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

// Pieces small enough that a progress report and a stop come several times a second on a slow disk.
constexpr int64_t kPiece = 8 * 1024 * 1024;

using Fd = detail::UniqueFd;

// Copies one piece with the kernel; 0 at the end, -1 with errno set, or the bytes moved.
// EXDEV, ENOSYS, EOPNOTSUPP and EINVAL mean the file systems cannot do it: the caller falls back.
ssize_t KernelPiece(int in, int out, int64_t count) {
    return ::copy_file_range(in, nullptr, out, nullptr, static_cast<size_t>(count), 0);
}

bool KernelRefuses(int err) {
    return err == EXDEV || err == ENOSYS || err == EOPNOTSUPP || err == EINVAL || err == EBADF;
}

ssize_t ReadWritePiece(int in, int out, std::vector<char>& buffer, TContentHash* hash) {
    ssize_t got;
    do
        got = ::read(in, buffer.data(), buffer.size());
    while (got < 0 && errno == EINTR);
    if (got <= 0)
        return got;
    if (hash != nullptr)
        hash->Add(buffer.data(), static_cast<size_t>(got));
    ssize_t done = 0;
    while (done < got) {
        ssize_t put = ::write(out, buffer.data() + done, static_cast<size_t>(got - done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            return -1;
        done += put;
    }
    return got;
}

// The bytes of in to out; with hash, read and written here and hashed on their way.
int CopyBytes(int in, int out, const CopyProgress& progress, int64_t* total = nullptr,
              TContentHash* hash = nullptr) {
    bool kernel = hash == nullptr;
    std::vector<char> buffer;
    int64_t copied = 0;
    for (;;) {
        ssize_t n = -1;
        if (kernel) {
            n = KernelPiece(in, out, kPiece);
            if (n < 0 && KernelRefuses(errno) && copied == 0) {
                kernel = false;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            // Files of /proc and /sys give the kernel's copy nothing, whatever they hold: a file that
            // seems empty is read once to tell.
            if (n == 0 && copied == 0) {
                kernel = false;
                continue;
            }
        } else {
            if (buffer.empty())
                buffer.resize(1024 * 1024);
            n = ReadWritePiece(in, out, buffer, hash);
        }
        if (n < 0)
            return errno;
        if (n == 0) {
            if (total)
                *total = copied;
            return 0;
        }
        copied += n;
        if (progress && !progress(copied))
            return ECANCELED;
    }
}

// Checks the open source (from OpenSourceFd, -1 when that failed) is a regular file and takes its facts; 0 or
// the error.
int CheckRegularSource(const Fd& in, struct stat& st) {
    if (in.get() < 0)
        return errno;
    if (::fstat(in.get(), &st) != 0)
        return errno;
    if (!S_ISREG(st.st_mode))
        return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return 0;
}

// Opened without blocking, so that a FIFO is refused at once instead of waiting for a writer that
// may never come.
int OpenSourceFd(const std::string& source) {
    return ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
}

// Gives a copy its source's last-write time; 0 or the error.
int TakeTime(int out, const struct stat& st) {
    const struct timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
    return ::futimens(out, times) == 0 ? 0 : errno;
}

// Gives a copy its source's permission bits and last-write time; 0 or the error.
int TakeModeAndTime(int out, const struct stat& st) {
    if (::fchmod(out, st.st_mode & 07777) != 0)
        return errno;
    return TakeTime(out, st);
}

// Gives the copy the holes of its sparse source, which the copy's writes filled; a file system that
// cannot punch holes keeps the copy whole, with a warning.
void PunchHolesLike(int in, const struct stat& st, int out, std::vector<std::string>& warnings) {
    if (static_cast<int64_t>(st.st_blocks) * 512 >= static_cast<int64_t>(st.st_size))
        return;
    for (const TByteRange& hole : HolesOf(in, static_cast<int64_t>(st.st_size))) {
        if (::fallocate(out, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, hole.Start, hole.End - hole.Start) !=
            0) {
            warnings.push_back("cannot keep its holes: " + SystemErrorText(errno));
            return;
        }
    }
}

} // namespace

Result<void> CopyFileKeepingTime(const std::string& source, const std::string& dest,
                                 const CopyProgress& progress) {
    Fd in(OpenSourceFd(source));
    struct stat st {};
    if (const int e = CheckRegularSource(in, st); e != 0)
        return Error::FromErrno(e, dest);

    // Opened without truncating first: a destination that is the source itself must be refused before a
    // single byte of it is lost.
    Fd out(::open(dest.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, st.st_mode & 07777));
    if (out.get() < 0)
        return Error::FromLastErrno(dest);
    struct stat outSt {};
    if (::fstat(out.get(), &outSt) != 0)
        return Error::FromLastErrno(dest);
    if (outSt.st_dev == st.st_dev && outSt.st_ino == st.st_ino)
        return Error::FromErrno(EINVAL, dest);
    // Only an existing file is cut: ext4 flushes a file on close once it has been truncated to zero,
    // which would make every new small file cost a disk round trip.
    if (outSt.st_size != 0 && ::ftruncate(out.get(), 0) != 0)
        return Error::FromLastErrno(dest);

    int err = CopyBytes(in.get(), out.get(), progress);
    if (err == 0)
        err = TakeModeAndTime(out.get(), st);
    if (int closeErr = out.closeNow(); err == 0)
        err = closeErr;
    if (err != 0) {
        ::unlink(dest.c_str());
        return Error::FromErrno(err, dest);
    }
    return Result<void>();
}

namespace {

// The copy into a temporary file of folder, from a source already opened and checked, renamed by commit.
Result<void> CopyOpenedIntoPlace(const Fd& in, const struct stat& st, TTempFile& temp,
                                 const std::string& dest, int64_t expectedSize, const CopyProgress& progress,
                                 bool durable, const TCopyExtras& extras = {}) {
    int64_t copied = 0;
    int err = CopyBytes(in.get(), temp.Fd(), progress, &copied, extras.SourceHash);
    if (err == 0 && expectedSize >= 0 && copied != expectedSize)
        return Error{0, dest, SizeChangeText(expectedSize, copied)};
    if (err == 0 && extras.AttributeWarnings != nullptr) {
        detail::KeepAttributes(in.get(), st, temp.Fd(), *extras.AttributeWarnings, extras.Keep);
        if (extras.Keep.Holes)
            PunchHolesLike(in.get(), st, temp.Fd(), *extras.AttributeWarnings);
        if (extras.Keep.Times)
            err = TakeTime(temp.Fd(), st);
    } else if (err == 0) {
        err = TakeModeAndTime(temp.Fd(), st);
    }
    if (err == 0 && durable && ::fsync(temp.Fd()) != 0)
        err = errno;
    if (err != 0)
        return Error::FromErrno(err, dest);
    return {};
}

} // namespace

Result<void> CopyFileIntoPlace(const std::string& source, const std::string& dest, int64_t expectedSize,
                               const CopyProgress& progress, bool durable, const TCopyExtras& extras) {
    Fd in(OpenSourceFd(source));
    struct stat st {};
    if (const int e = CheckRegularSource(in, st); e != 0)
        return Error::FromErrno(e, dest);

    TTempFile temp;
    if (Result<void> r = TTempFile::Create(PathDir(dest), temp); !r.ok())
        return r;
    if (Result<void> r = CopyOpenedIntoPlace(in, st, temp, dest, expectedSize, progress, durable, extras); !r)
        return r;
    if (extras.Check) {
        if (Result<void> r = extras.Check(temp.Path()); !r)
            return r;
    }
    // A destination that is the source itself loses nothing: the rename puts a whole copy of the
    // source's content in its place.
    return temp.Commit(dest, true, durable);
}

Result<void> CopyFileIntoPlace(const TFolder& from, std::string_view name, bool followLinks,
                               const TFolder& to, std::string_view toName, int64_t expectedSize,
                               const CopyProgress& progress, bool durable) {
    const std::string dest = to.PathOf(toName);
    if (!IsLeafName(name))
        return Error{EINVAL, from.PathOf(name), "not a single file name"};
    // The source is read from the very file that was checked: opened beneath its folder, then looked at.
    Fd in(detail::OpenBeneath(static_cast<int>(from.Native()), name, O_RDONLY | O_NONBLOCK | O_NOCTTY, 0,
                              followLinks));
    struct stat st {};
    if (in.get() < 0 && (errno == EXDEV || errno == ELOOP))
        return Error{errno, from.PathOf(name), followLinks ? "leads out of its folder" : "is a link"};
    if (const int e = CheckRegularSource(in, st); e != 0)
        return Error::FromErrno(e, from.PathOf(name));

    TTempFile temp;
    if (Result<void> r = TTempFile::Create(to, temp); !r.ok())
        return r;
    if (Result<void> r = CopyOpenedIntoPlace(in, st, temp, dest, expectedSize, progress, durable); !r)
        return r;
    return temp.Commit(to, toName, true, durable);
}

} // namespace platform
