/*
 * Answers questions about paths and reads files and folders through the Win32 API, taking and
 * returning UTF-8 names. Paths go through LongPath on their way to the system, and names that come
 * back go through NarrowToUtf8. Checks of a name's type read its attributes, while identity,
 * stamps and resolved paths come from a handle that OpenForFacts opens. ReadWholeFile takes its
 * checks, its stamp and its bytes from one handle, so they describe the same file even if the name
 * changes meanwhile. No state is kept between calls.
 */
#include "platform/Files.h"
#include "platform/Files_p.h"
#include "platform/TempFiles.h"
#include "platform/WinPaths_p.h"

#include <cerrno>
#include <memory>
#include <vector>

namespace platform {
namespace {

using detail::LastWin32Error;
using detail::LongPath;

// Takes both null and INVALID_HANDLE_VALUE as nothing to close. CreateFileW reports failure with
// the latter, which unique_ptr alone would count as a handle.
struct HandleCloser {
    void operator()(void* h) const {
        if (h && h != INVALID_HANDLE_VALUE)
            ::CloseHandle(h);
    }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

bool Attributes(const std::string& path, WIN32_FILE_ATTRIBUTE_DATA& data) {
    return !path.empty() && ::GetFileAttributesExW(LongPath(path).c_str(), GetFileExInfoStandard, &data) != 0;
}

// True for a reparse point of whatever tag, not for symbolic links alone. IsPlainRegularFile takes
// that wide answer; ListDirectory narrows it by the tag.
bool IsSymlinkAttributes(DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// Opened for its facts only: links followed, a folder as well as a file, nobody kept out.
UniqueHandle OpenForFacts(const std::string& path) {
    // Access 0 asks for no right to the data, so a file that may not be read can still be
    // described. CreateFileW opens a folder only with FILE_FLAG_BACKUP_SEMANTICS.
    HANDLE h =
        ::CreateFileW(LongPath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    // Failure becomes null, so callers can test the handle as a bool.
    return UniqueHandle(h == INVALID_HANDLE_VALUE ? nullptr : h);
}

// FILETIME counts 100-nanosecond steps since 1601; the stamp, like the POSIX one, counts from 1970.
void SplitFileTime(const FILETIME& ft, int64_t& sec, int64_t& nsec) {
    constexpr int64_t kEpochDiff = 116444736000000000LL;
    const int64_t ticks =
        static_cast<int64_t>((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime) -
        kEpochDiff;
    // Rounds down, which keeps nsec from 0 to 999999900 before 1970 too: ticks of -1 give sec -1
    // and nsec 999999900, and ticks of 15000000 give sec 1 and nsec 500000000.
    sec = ticks >= 0 ? ticks / 10000000 : -((-ticks + 9999999) / 10000000);
    nsec = (ticks - sec * 10000000) * 100;
}

void StampFromInfo(const BY_HANDLE_FILE_INFORMATION& info, TFileStamp& stamp) {
    stamp.Device = info.dwVolumeSerialNumber;
    stamp.Inode = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    stamp.Size = static_cast<int64_t>((static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    SplitFileTime(info.ftLastWriteTime, stamp.MtimeSec, stamp.MtimeNsec);
}

bool FileInfo(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
    UniqueHandle h = OpenForFacts(path);
    return h && ::GetFileInformationByHandle(h.get(), &info) != 0;
}

} // namespace

bool PathExists(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    return Attributes(path, data);
}

bool IsDirectory(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    return Attributes(path, data) && (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool IsRegularFile(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    return Attributes(path, data) && (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
           (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) == 0;
}

bool NameExists(const std::string& path) {
    // The attributes of the name itself: a link answers even when its target is gone.
    return !path.empty() && ::GetFileAttributesW(LongPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsPlainRegularFile(const std::string& path) {
    // An empty path takes the value of a failed call, so one test below covers both.
    const DWORD a = path.empty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesW(LongPath(path).c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0 &&
           !IsSymlinkAttributes(a);
}

bool SameFile(const std::string& a, const std::string& b) {
    BY_HANDLE_FILE_INFORMATION ia, ib;
    return FileInfo(a, ia) && FileInfo(b, ib) && ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
           ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
}

Result<void> GetFileStamp(const std::string& path, TFileStamp& stamp) {
    // Cleared first, so a failed call leaves an empty stamp and not the caller's old one.
    stamp = {};
    if (path.empty())
        return Error::FromErrno(ENOENT, path);
    UniqueHandle h = OpenForFacts(path);
    BY_HANDLE_FILE_INFORMATION info;
    if (!h || ::GetFileInformationByHandle(h.get(), &info) == 0)
        return LastWin32Error(path);
    StampFromInfo(info, stamp);
    return Result<void>();
}

std::string ResolvedPath(const std::string& path) {
    UniqueHandle h = OpenForFacts(path);
    if (!h)
        return {};
    wchar_t buf[32768];
    // On success n leaves out the closing null; when the buffer is too small it is the size
    // needed. That is why n of 32768 or more counts as failure.
    const DWORD n = ::GetFinalPathNameByHandleW(h.get(), buf, 32768, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0 || n >= 32768)
        return {};
    std::wstring_view full(buf, n);
    // The system hands the long form back; programs show the usual one.
    if (full.rfind(L"\\\\?\\UNC\\", 0) == 0)
        return "\\\\" + detail::NarrowToUtf8(full.substr(8));
    // Must come after the UNC test, since this shorter prefix matches that form too.
    // \\?\UNC\server\share becomes \\server\share above, and \\?\C:\dir becomes C:\dir here.
    if (full.rfind(L"\\\\?\\", 0) == 0)
        full.remove_prefix(4);
    return detail::NarrowToUtf8(full);
}

std::string AbsolutePath(const std::string& path) {
    // The system takes "." and ".." by the text, as Windows resolves them whatever the links.
    if (path.empty())
        return path;
    std::wstring full = LongPath(path);
    if (full.rfind(L"\\\\?\\UNC\\", 0) == 0)
        return "\\\\" + detail::NarrowToUtf8(std::wstring_view(full).substr(8));
    if (full.rfind(L"\\\\?\\", 0) == 0)
        return detail::NarrowToUtf8(std::wstring_view(full).substr(4));
    return detail::NarrowToUtf8(full);
}

Result<void> ReadWholeFile(const std::string& path, std::string& bytes, TFileStamp* stamp) {
    bytes.clear();
    // Others may read and write the file meanwhile, but without FILE_SHARE_DELETE they cannot
    // delete or rename it until the handle closes. The backup flag lets a folder open, so that it
    // is reported as EISDIR below.
    UniqueHandle h(::CreateFileW(LongPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (h.get() == INVALID_HANDLE_VALUE || !h) {
        h.release();
        return LastWin32Error(path);
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (::GetFileInformationByHandle(h.get(), &info) == 0)
        return LastWin32Error(path);
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return Error::FromErrno(EISDIR, path);
    if (::GetFileType(h.get()) != FILE_TYPE_DISK)
        return Error{EINVAL, path, "not a regular file"};
    // Taken before the first read; it stays set even if a read fails later.
    if (stamp)
        StampFromInfo(info, *stamp);

    const auto expected =
        static_cast<size_t>((static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    // The spare byte lets one read show the end: a file of 10 bytes gets a buffer of 11, the read
    // returns 10, and the loop stops. If the file has grown and fills all 11, the buffer doubles
    // to 22 and reading goes on. A file that has shrunk ends with a read of 0.
    bytes.resize(expected + 1);
    size_t have = 0;
    for (;;) {
        if (have == bytes.size())
            bytes.resize(bytes.size() * 2);
        // ReadFile counts in a DWORD, so a large file is read in pieces of at most 1 GiB. A full
        // piece equals want and does not end the loop.
        const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - have, 1u << 30));
        DWORD got = 0;
        if (!::ReadFile(h.get(), bytes.data() + have, want, &got, nullptr)) {
            Error e = LastWin32Error(path);
            bytes.clear();
            return e;
        }
        have += got;
        if (got == 0 || (got < want && have >= expected))
            break;
    }
    // Cuts off the spare byte and whatever doubling added.
    bytes.resize(have);
    return Result<void>();
}

namespace detail {

Result<std::string> FileToReplace(const std::string& path) {
    // A link at path is replaced by the file: the rename takes the name, not the link's target.
    if (IsDirectory(path))
        return Error::FromErrno(EISDIR, path);
    return AbsolutePath(path);
}

} // namespace detail

Result<void> ListDirectory(const std::string& dir, std::vector<DirEntry>& entries) {
    entries.clear();
    // The search takes a pattern, not a folder: an empty dir lists the current one, and "\*" is
    // added without doubling a separator already there.
    std::wstring pattern = LongPath(dir.empty() ? std::string(".") : dir);
    if (!pattern.empty() && pattern.back() != L'\\')
        pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW found;
    HANDLE find = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                     FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) {
        // Saved at once, because the calls inside IsDirectory can overwrite the last error.
        const DWORD code = ::GetLastError();
        if (code == ERROR_FILE_NOT_FOUND && IsDirectory(dir))
            return Result<void>(); // an empty folder (a drive's root has not even "." and "..")
        return detail::ErrorFromWin32(code == ERROR_DIRECTORY ? ERROR_DIRECTORY : code, dir);
    }
    do {
        const wchar_t* name = found.cFileName;
        // The first entry came with the opening call, hence the loop that tests at its end. Here
        // continue goes on to FindNextFileW, so skipping a name still advances.
        if (name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0)))
            continue;
        DirEntry entry;
        entry.Name = detail::NarrowToUtf8(name);
        entry.IsDir = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        // dwReserved0 holds the reparse tag only when the reparse attribute is set, so the
        // attribute is tested first. Other tags leave IsLink false.
        entry.IsLink =
            IsSymlinkAttributes(found.dwFileAttributes) &&
            (found.dwReserved0 == IO_REPARSE_TAG_SYMLINK || found.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT);
        if (entry.IsLink && entry.IsDir)
            entry.IsDir = IsDirectory(JoinPath(dir, entry.Name)); // a link to a folder that is gone is none
        entries.push_back(std::move(entry));
    } while (::FindNextFileW(find, &found));
    // Read before FindClose, which may change it. FindNextFileW returns 0 both at the end and on
    // failure, and only this code tells them apart; on failure the partial list is dropped.
    const DWORD code = ::GetLastError();
    ::FindClose(find);
    if (code != ERROR_NO_MORE_FILES) {
        entries.clear();
        return detail::ErrorFromWin32(code, dir);
    }
    return Result<void>();
}

} // namespace platform
