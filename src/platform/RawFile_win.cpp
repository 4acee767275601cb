#include "platform/RawFile.h"

#include "platform/Disks.h"
#include "platform/Files.h"
#include "platform/WinPaths_p.h"

#include <winternl.h>

#include <algorithm>
#include <cerrno>

namespace platform {
namespace {

using detail::LastWin32Error;
using detail::LongPath;

HANDLE ToHandle(FileHandle h) {
    return reinterpret_cast<HANDLE>(h);
}

Result<void> DoneOrError(BOOL done) {
    if (!done)
        return LastWin32Error();
    return {};
}

// FILE_FLAG_NO_BUFFERING is refused with ERROR_INVALID_PARAMETER where the file system cannot do it; the
// caller gets a cached handle then. Any other error is a real failure.
Result<FileHandle> OpenMaybeDirect(const std::string& path, DWORD access, DWORD share, DWORD disposition,
                                   bool direct) {
    const std::wstring wide = LongPath(path);
    if (direct) {
        HANDLE h = ::CreateFileW(wide.c_str(), access, share, nullptr, disposition,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_NO_BUFFERING, nullptr);
        if (h != INVALID_HANDLE_VALUE)
            return reinterpret_cast<FileHandle>(h);
        if (::GetLastError() != ERROR_INVALID_PARAMETER)
            return LastWin32Error(path);
    }
    HANDLE h =
        ::CreateFileW(wide.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return LastWin32Error(path);
    return reinterpret_cast<FileHandle>(h);
}

constexpr int64_t kFileTimeEpoch = 116444736000000000LL; // 1970-01-01 in 100-nanosecond steps from 1601

FileTime FromFileTime(const FILETIME& ft) {
    const int64_t ticks =
        static_cast<int64_t>((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime) -
        kFileTimeEpoch;
    int64_t sec = ticks / 10000000;
    int64_t rest = ticks % 10000000;
    if (rest < 0) {
        rest += 10000000;
        --sec;
    }
    return {sec, static_cast<int32_t>(rest * 100)};
}

FILETIME ToFileTime(FileTime t) {
    const uint64_t ticks = static_cast<uint64_t>(t.Seconds * 10000000 + t.Nanoseconds / 100 + kFileTimeEpoch);
    return {static_cast<DWORD>(ticks & 0xFFFFFFFF), static_cast<DWORD>(ticks >> 32)};
}

} // namespace

Result<FileHandle> OpenForReading(const std::string& path, bool direct) {
    Result<FileHandle> opened = OpenMaybeDirect(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, direct);
    // A folder is refused with "access denied", which would send the user looking at permissions.
    if (!opened && opened.error().Code == EACCES && IsDirectory(path))
        return Error::FromErrno(EISDIR, path);
    return opened;
}

Result<FileHandle> OpenForReadingShared(const std::string& path, bool direct) {
    return OpenMaybeDirect(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           OPEN_EXISTING, direct);
}

Result<FileHandle> CreateForWriting(const std::string& path, bool direct) {
    return OpenMaybeDirect(path, GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS, direct);
}

Result<FileHandle> OpenForWriting(const std::string& path) {
    return OpenMaybeDirect(path, GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING, false);
}

bool IsDirect(FileHandle h) {
    // The handle's mode says whether it was opened past the cache; the documented API has no call for it.
    struct FileModeInformation {
        ULONG Mode;
    } mode{};
    constexpr ULONG kFileModeInformation = 16;
    constexpr ULONG kNoIntermediateBuffering = 0x00000008;
    IO_STATUS_BLOCK io{};
    const NTSTATUS status = ::NtQueryInformationFile(
        ToHandle(h), &io, &mode, sizeof mode, static_cast<FILE_INFORMATION_CLASS>(kFileModeInformation));
    return status >= 0 && (mode.Mode & kNoIntermediateBuffering) != 0;
}

bool DirectIoRefused(const std::string& path) {
    // Windows file systems take unbuffered handles, network shares included; a probe tells the rare one
    // that does not.
    const std::string dir = detail::ExistingFolderOf(path);
    if (dir.empty())
        return false;
    const std::string probe =
        JoinPath(dir, ".tolva-direct-io-probe-" + std::to_string(::GetCurrentProcessId()));
    HANDLE h =
        ::CreateFileW(LongPath(probe).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_NO_BUFFERING | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        ::CloseHandle(h);
        return false;
    }
    return ::GetLastError() == ERROR_INVALID_PARAMETER;
}

int32_t DirectIoAlignment(const std::string& path) {
    // Unbuffered offsets and counts must be multiples of the volume's sector size.
    const std::string dir = detail::ExistingFolderOf(path);
    if (dir.empty())
        return 0;
    if (DirectIoRefused(dir))
        return 1;
    wchar_t volume[MAX_PATH + 1] = {};
    if (!::GetVolumePathNameW(LongPath(dir).c_str(), volume, MAX_PATH + 1))
        return 0;
    DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, clusters = 0;
    if (!::GetDiskFreeSpaceW(volume, &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters))
        return 0;
    return static_cast<int32_t>(bytesPerSector);
}

Result<int64_t> SeekFile(FileHandle h, SeekOrigin origin, int64_t offset) {
    const DWORD method = origin == SeekOrigin::FromStart     ? FILE_BEGIN
                         : origin == SeekOrigin::FromCurrent ? FILE_CURRENT
                                                             : FILE_END;
    LARGE_INTEGER distance{}, position{};
    distance.QuadPart = offset;
    if (!::SetFilePointerEx(ToHandle(h), distance, &position, method))
        return LastWin32Error();
    return static_cast<int64_t>(position.QuadPart);
}

Result<int64_t> ReadFile(FileHandle h, void* buffer, int64_t count) {
    // Pieces of 1 GiB: a multiple of every sector size, within what one call can move.
    constexpr int64_t kPiece = int64_t{1} << 30;
    auto* p = static_cast<char*>(buffer);
    int64_t done = 0;
    while (done < count) {
        const auto want = static_cast<DWORD>(std::min(count - done, kPiece));
        DWORD got = 0;
        if (!::ReadFile(ToHandle(h), p + done, want, &got, nullptr)) {
            // The end of a file, or of a pipe whose writer has closed it.
            const DWORD code = ::GetLastError();
            if (code == ERROR_HANDLE_EOF || code == ERROR_BROKEN_PIPE)
                break;
            return detail::ErrorFromWin32(code);
        }
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

Result<int64_t> WriteFile(FileHandle h, const void* buffer, int64_t count) {
    constexpr int64_t kPiece = int64_t{1} << 30;
    const auto* p = static_cast<const char*>(buffer);
    int64_t done = 0;
    while (done < count) {
        const auto want = static_cast<DWORD>(std::min(count - done, kPiece));
        DWORD put = 0;
        if (!::WriteFile(ToHandle(h), p + done, want, &put, nullptr)) {
            const DWORD code = ::GetLastError();
            // A full disk after some bytes: report what was written, as the count tells the caller.
            if (done > 0 && (code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL))
                return done;
            return detail::ErrorFromWin32(code);
        }
        if (put == 0)
            break;
        done += put;
    }
    return done;
}

Result<void> SetFileLength(FileHandle h, int64_t size, TGrowth growth) {
    // A file that is not marked sparse has no holes to leave: it grows as every file does.
    (void)growth;
    // The end is set where the pointer stands; the pointer goes back afterwards. Windows file systems
    // allocate the clusters of a grown file at once, so the space is claimed here.
    LARGE_INTEGER zero{}, here{}, to{};
    if (!::SetFilePointerEx(ToHandle(h), zero, &here, FILE_CURRENT))
        return LastWin32Error();
    to.QuadPart = size;
    if (!::SetFilePointerEx(ToHandle(h), to, nullptr, FILE_BEGIN))
        return LastWin32Error();
    const BOOL set = ::SetEndOfFile(ToHandle(h));
    const DWORD code = ::GetLastError();
    ::SetFilePointerEx(ToHandle(h), here, nullptr, FILE_BEGIN);
    if (!set)
        return detail::ErrorFromWin32(code);
    return {};
}

Result<void> SetLastWriteTime(FileHandle h, FileTime time) {
    // Windows file times begin in 1601.
    if (time.Seconds < -kFileTimeEpoch / 10000000)
        return Error::FromErrno(EINVAL);
    const FILETIME ft = ToFileTime(time);
    return DoneOrError(::SetFileTime(ToHandle(h), nullptr, nullptr, &ft));
}

FileTime GetLastWriteTime(FileHandle h) {
    FILETIME ft{};
    return ::GetFileTime(ToHandle(h), nullptr, nullptr, &ft) ? FromFileTime(ft) : FileTime{};
}

FileTime GetLastWriteTime(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    return ::GetFileAttributesExW(LongPath(path).c_str(), GetFileExInfoStandard, &data)
               ? FromFileTime(data.ftLastWriteTime)
               : FileTime{};
}

Result<TFileFacts> GetFileFacts(FileHandle h) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(ToHandle(h), &info))
        return LastWin32Error();
    const int64_t size = (static_cast<int64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    return TFileFacts{size, FromFileTime(info.ftLastWriteTime)};
}

Result<void> FlushToDisk(FileHandle h) {
    return DoneOrError(::FlushFileBuffers(ToHandle(h)));
}

void PrefetchFile(const std::string&) {
    // Windows has no call that starts reading a whole file into its cache without a reader waiting on
    // it; its cache manager reads ahead of a file read in order, which is how the copiers read.
}

void StartWriteBack(FileHandle) {
    // The cache manager writes dirty data back within seconds on its own, and the one call that asks for
    // it (FlushFileBuffers) waits for the disk: nothing to start here.
}

Result<void> CloseFile(FileHandle h) {
    return DoneOrError(::CloseHandle(ToHandle(h)));
}

Result<void> DeleteFile(const std::string& path) {
    if (!::DeleteFileW(LongPath(path).c_str()))
        return LastWin32Error(path);
    return {};
}

std::vector<TByteRange> HolesOf(FileHandle h, int64_t size) {
    (void)h;
    (void)size;
    return {};
}

std::optional<TRegularFile> RegularFileFacts(const std::string& path) {
    // Links and identity would need the file opened; a copy on Windows treats every name as a file of
    // its own.
    const int64_t size = RegularFileSize(path);
    if (size < 0)
        return std::nullopt;
    TRegularFile file;
    file.Size = size;
    return file;
}

int64_t RegularFileSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (path.empty() || !::GetFileAttributesExW(LongPath(path).c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0)
        return -1;
    return static_cast<int64_t>((static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
}

Result<void> MakeDirs(const std::string& path) {
    if (path.empty())
        return Error::FromErrno(ENOENT, path);
    const std::wstring wide = LongPath(path);
    const DWORD a = ::GetFileAttributesW(wide.c_str());
    if (a != INVALID_FILE_ATTRIBUTES)
        return (a & FILE_ATTRIBUTE_DIRECTORY) != 0 ? Result<void>() : Error::FromErrno(ENOTDIR, path);
    const std::string parent = PathDir(path);
    if (!parent.empty() && parent != path) {
        if (Result<void> made = MakeDirs(parent); !made)
            return made;
    }
    if (::CreateDirectoryW(wide.c_str(), nullptr))
        return {};
    // Another thread or program may have made it meanwhile.
    Error failed = LastWin32Error(path);
    if (failed.Code == EEXIST && IsDirectory(path))
        return {};
    return failed;
}

Result<void> RemoveEmptyDir(const std::string& path) {
    return ::RemoveDirectoryW(LongPath(path).c_str()) ? Result<void>() : LastWin32Error(path);
}

bool IsSameExistingFile(const std::string& a, const std::string& b) {
    return SameFile(a, b);
}

} // namespace platform
