#include "platform/TempFiles.h"

#include "platform/TempFiles_p.h"
#include "platform/WinPaths_p.h"

#include <cerrno>
#include <random>

namespace platform {
namespace {

std::string RandomPart() {
    constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 gen(std::random_device{}() ^ ::GetCurrentProcessId() ^ ::GetCurrentThreadId());
    std::string part(6, 'a');
    for (char& c : part)
        c = kChars[gen() % (sizeof kChars - 1)];
    return part;
}

} // namespace

Result<void> TTempFile::Create(const std::string& dir, TTempFile& file) {
    return Create(dir, file, false);
}

Result<void> TTempFile::Create(const std::string& dir, TTempFile& file, bool direct) {
    file.Discard();
    // The handle shares reading and deleting only: the rename of Commit works on the open file, while
    // another run's cleanup, which asks for the file to itself, is refused as long as this one holds it.
    // That is the lock of the temporary file.
    constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_DELETE;
    constexpr DWORD kAccess = GENERIC_READ | GENERIC_WRITE | DELETE;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path =
            JoinPath(dir, std::string(detail::kTempPrefix) + RandomPart() + std::string(detail::kTempSuffix));
        const std::wstring wide = detail::LongPath(path);
        HANDLE h = INVALID_HANDLE_VALUE;
        if (direct) {
            h = ::CreateFileW(wide.c_str(), kAccess, kShare, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_NO_BUFFERING, nullptr);
            // A file system without unbuffered I/O: the file is written cached, a copy never fails for that.
            if (h == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_INVALID_PARAMETER &&
                ::GetLastError() != ERROR_FILE_EXISTS)
                return detail::LastWin32Error(dir);
        }
        if (h == INVALID_HANDLE_VALUE)
            h = ::CreateFileW(wide.c_str(), kAccess, kShare, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            if (::GetLastError() == ERROR_FILE_EXISTS)
                continue;
            return detail::LastWin32Error(dir);
        }
        file.fd_ = reinterpret_cast<intptr_t>(h);
        file.path_ = std::move(path);
        return Result<void>();
    }
    return Error::FromErrno(EEXIST, dir);
}

Result<void> TTempFile::TakeModeOf(const std::string& finalPath) {
    // Windows files have no permission bits; their access rules come from the folder.
    if (fd_ < 0)
        return Error::FromErrno(EBADF, finalPath);
    return Result<void>();
}

Result<void> TTempFile::Commit(const std::string& finalPath, bool replace, bool flushFolder) {
    (void)flushFolder; // a rename is part of the file system's journal; there is no folder to flush
    if (fd_ < 0)
        return Error::FromErrno(EBADF, finalPath);
    const DWORD flags = (replace ? MOVEFILE_REPLACE_EXISTING : 0) | MOVEFILE_WRITE_THROUGH;
    if (!::MoveFileExW(detail::LongPath(path_).c_str(), detail::LongPath(finalPath).c_str(), flags))
        return detail::LastWin32Error(finalPath);
    const bool closed = ::CloseHandle(reinterpret_cast<HANDLE>(fd_)) != 0;
    const DWORD code = ::GetLastError();
    fd_ = -1;
    path_.clear();
    return closed ? Result<void>() : detail::ErrorFromWin32(code, finalPath);
}

void TTempFile::Discard() {
    if (fd_ >= 0) {
        ::CloseHandle(reinterpret_cast<HANDLE>(fd_));
        ::DeleteFileW(detail::LongPath(path_).c_str());
    }
    fd_ = -1;
    path_.clear();
}

// A copy on Windows gives every name a file of its own.
Result<void> LinkIntoPlace(const std::string& existing, const std::string& finalPath, bool flushFolder) {
    (void)existing;
    (void)flushFolder;
    return Error::FromErrno(ENOTSUP, finalPath);
}

// Windows reaches names beneath a held folder by its path (see FolderHandle_win.cpp).
Result<void> TTempFile::Create(const TFolder& dir, TTempFile& file) {
    return Create(dir.Path(), file);
}

Result<void> TTempFile::Commit(const TFolder& to, std::string_view name, bool replace, bool flushFolder) {
    if (!IsLeafName(name))
        return Error{EINVAL, to.PathOf(name), "not a single file name"};
    return Commit(to.PathOf(name), replace, flushFolder);
}

void RemoveStaleTempFiles(const TFolder& dir, std::vector<std::string>& removed) {
    RemoveStaleTempFiles(dir.Path(), removed);
}

bool detail::RemoveIfUnheld(const std::string& path) {
    // Asking for the file to itself fails while a writer still holds it; a leftover of a finished run goes
    // when this handle closes.
    HANDLE h = ::CreateFileW(detail::LongPath(path).c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                             FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    ::CloseHandle(h);
    return true;
}

} // namespace platform
