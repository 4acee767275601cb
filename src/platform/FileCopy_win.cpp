#include "platform/FileCopy.h"

#include "platform/RawFile.h"
#include "platform/SizeChange.h"
#include "platform/TempFiles.h"
#include "platform/WinPaths_p.h"

#include <cerrno>
#include <vector>

namespace platform {
namespace {

// Pieces small enough that a progress report and a stop come several times a second on a slow disk.
constexpr DWORD kPiece = 1024 * 1024;

struct SourceFile {
    HANDLE Handle = INVALID_HANDLE_VALUE;
    BY_HANDLE_FILE_INFORMATION Info{};
    ~SourceFile() {
        if (Handle != INVALID_HANDLE_VALUE)
            ::CloseHandle(Handle);
    }
};

// Opens the source and checks that it is a regular file; 0 or the error number.
int OpenSource(const std::string& source, SourceFile& in) {
    in.Handle = ::CreateFileW(detail::LongPath(source).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (in.Handle == INVALID_HANDLE_VALUE)
        return detail::ErrnoFromWin32(::GetLastError());
    if (!::GetFileInformationByHandle(in.Handle, &in.Info))
        return detail::ErrnoFromWin32(::GetLastError());
    if ((in.Info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return EISDIR;
    return ::GetFileType(in.Handle) == FILE_TYPE_DISK ? 0 : EINVAL;
}

// Copies every byte from in to out, hashing them on their way with hash; 0, ECANCELED when progress stopped
// it, or the error number.
int CopyBytes(HANDLE in, HANDLE out, const CopyProgress& progress, int64_t* total = nullptr,
              TContentHash* hash = nullptr) {
    std::vector<char> buffer(kPiece);
    int64_t copied = 0;
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(in, buffer.data(), kPiece, &got, nullptr))
            return detail::ErrnoFromWin32(::GetLastError());
        if (got == 0)
            break;
        if (hash != nullptr)
            hash->Add(buffer.data(), got);
        DWORD done = 0;
        while (done < got) {
            DWORD put = 0;
            if (!::WriteFile(out, buffer.data() + done, got - done, &put, nullptr))
                return detail::ErrnoFromWin32(::GetLastError());
            done += put;
        }
        copied += got;
        if (progress && !progress(copied))
            return ECANCELED;
    }
    if (total)
        *total = copied;
    return 0;
}

// Gives a copy its source's read-only mark and last-write time; 0 or the error number.
int TakeTime(HANDLE out, const BY_HANDLE_FILE_INFORMATION& info) {
    return ::SetFileTime(out, nullptr, nullptr, &info.ftLastWriteTime)
               ? 0
               : detail::ErrnoFromWin32(::GetLastError());
}

} // namespace

Result<void> CopyFileKeepingTime(const std::string& source, const std::string& dest,
                                 const CopyProgress& progress) {
    SourceFile in;
    if (const int e = OpenSource(source, in); e != 0)
        return Error::FromErrno(e, dest);
    // Opened without truncating first: a destination that is the source itself must be refused before a
    // single byte of it is lost.
    const std::wstring wideDest = detail::LongPath(dest);
    HANDLE out = ::CreateFileW(wideDest.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) {
        // The source is open for reading only and shared for that: the destination being the source
        // shows as a sharing violation here.
        const DWORD code = ::GetLastError();
        if (code == ERROR_SHARING_VIOLATION && SameFile(source, dest))
            return Error::FromErrno(EINVAL, dest);
        return detail::ErrorFromWin32(code, dest);
    }
    BY_HANDLE_FILE_INFORMATION outInfo{};
    int err = 0;
    if (!::GetFileInformationByHandle(out, &outInfo))
        err = detail::ErrnoFromWin32(::GetLastError());
    else if (outInfo.dwVolumeSerialNumber == in.Info.dwVolumeSerialNumber &&
             outInfo.nFileIndexHigh == in.Info.nFileIndexHigh &&
             outInfo.nFileIndexLow == in.Info.nFileIndexLow) {
        ::CloseHandle(out);
        return Error::FromErrno(EINVAL, dest);
    } else if (!::SetEndOfFile(out)) {
        err = detail::ErrnoFromWin32(::GetLastError());
    }
    if (err == 0)
        err = CopyBytes(in.Handle, out, progress);
    if (err == 0)
        err = TakeTime(out, in.Info);
    if (!::CloseHandle(out) && err == 0)
        err = detail::ErrnoFromWin32(::GetLastError());
    if (err != 0) {
        ::DeleteFileW(wideDest.c_str());
        return Error::FromErrno(err, dest);
    }
    return Result<void>();
}

Result<void> CopyFileIntoPlace(const std::string& source, const std::string& dest, int64_t expectedSize,
                               const CopyProgress& progress, bool durable, const TCopyExtras& extras) {
    SourceFile in;
    if (const int e = OpenSource(source, in); e != 0)
        return Error::FromErrno(e, dest);

    TTempFile temp;
    if (Result<void> r = TTempFile::Create(PathDir(dest), temp); !r.ok())
        return r;
    const auto out = reinterpret_cast<HANDLE>(temp.Fd());
    int64_t copied = 0;
    int err = CopyBytes(in.Handle, out, progress, &copied, extras.SourceHash);
    if (err == 0 && expectedSize >= 0 && copied != expectedSize)
        return Error{0, dest, SizeChangeText(expectedSize, copied)};
    if (err == 0)
        err = TakeTime(out, in.Info);
    if (err == 0 && durable && !::FlushFileBuffers(out))
        err = detail::ErrnoFromWin32(::GetLastError());
    if (err != 0)
        return Error::FromErrno(err, dest);
    if (extras.Check) {
        if (Result<void> r = extras.Check(temp.Path()); !r)
            return r;
    }
    // A destination that is the source itself loses nothing: the rename puts a whole copy of the
    // source's content in its place.
    return temp.Commit(dest, true, durable);
}

// Windows reaches names beneath a held folder by their paths (see FolderHandle_win.cpp); a source that
// is a reparse point is refused unless links are followed.
Result<void> CopyFileIntoPlace(const TFolder& from, std::string_view name, bool followLinks,
                               const TFolder& to, std::string_view toName, int64_t expectedSize,
                               const CopyProgress& progress, bool durable) {
    if (!IsLeafName(name) || !IsLeafName(toName))
        return Error{EINVAL, from.PathOf(name), "not a single file name"};
    Result<TEntryKind> kind = from.Kind(name);
    if (!kind)
        return kind.error();
    if (kind.value() == TEntryKind::Link && !followLinks)
        return Error{ELOOP, from.PathOf(name), "is a link"};
    return CopyFileIntoPlace(from.PathOf(name), to.PathOf(toName), expectedSize, progress, durable);
}

} // namespace platform
