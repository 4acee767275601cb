#include "platform/WinPaths_p.h"

#include "platform/Files.h"

#include <cerrno>
#include <vector>

namespace platform::detail {

namespace {

std::wstring WidenPart(std::string_view bytes, unsigned codePage) {
    if (bytes.empty())
        return {};
    const int size = static_cast<int>(bytes.size());
    UINT page = CP_UTF8;
    DWORD flags = MB_ERR_INVALID_CHARS;
    int n = ::MultiByteToWideChar(page, flags, bytes.data(), size, nullptr, 0);
    if (n <= 0) {
        page = codePage;
        flags = 0;
        n = ::MultiByteToWideChar(page, flags, bytes.data(), size, nullptr, 0);
    }
    std::wstring wide(static_cast<size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0)
        ::MultiByteToWideChar(page, flags, bytes.data(), size, wide.data(), n);
    return wide;
}

} // namespace

std::wstring WidenBytes(std::string_view bytes, unsigned codePage) {
    // Name by name: a folder found by a listing (UTF-8) joined with an image name from a calibration
    // file (the ANSI code page) is one path of two encodings.
    std::wstring wide;
    size_t start = 0;
    while (start <= bytes.size()) {
        size_t end = bytes.find_first_of("\\/", start);
        if (end == std::string_view::npos)
            end = bytes.size();
        wide += WidenPart(bytes.substr(start, end - start), codePage);
        if (end < bytes.size())
            wide += static_cast<wchar_t>(bytes[end]);
        start = end + 1;
    }
    return wide;
}

std::string NarrowToUtf8(std::wstring_view wide) {
    if (wide.empty())
        return {};
    const int size = static_cast<int>(wide.size());
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring LongPath(const std::string& path) {
    if (path.empty())
        return {};
    std::wstring wide = WidenBytes(path);
    if (wide.rfind(L"\\\\?\\", 0) == 0)
        return wide; // already in the system's own form
    DWORD need = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (need == 0)
        return wide;
    std::wstring full(need, L'\0');
    DWORD got = ::GetFullPathNameW(wide.c_str(), need, full.data(), nullptr);
    if (got == 0 || got >= need)
        return wide;
    full.resize(got);
    if (full.rfind(L"\\\\.\\", 0) == 0)
        return full; // a device, not a file
    if (full.rfind(L"\\\\", 0) == 0)
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

std::string ExistingFolderOf(const std::string& path) {
    std::string dir = AbsolutePath(path.empty() ? std::string(".") : path);
    while (!IsDirectory(dir)) {
        std::string up = PathDir(dir);
        if (up.empty() || up == dir)
            return {};
        dir = std::move(up);
    }
    return dir;
}

int ErrnoFromWin32(DWORD code) {
    switch (code) {
    case ERROR_SUCCESS:
        return 0;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_NO_MORE_FILES:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_CURRENT_DIRECTORY:
        return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_BUSY:
        return EBUSY;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
    case ERROR_COMMITMENT_LIMIT:
        return ENOMEM;
    case ERROR_INVALID_HANDLE:
        return EBADF;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_PARAMETER:
    case ERROR_DIRECTORY:
        return EINVAL;
    case ERROR_DIR_NOT_EMPTY:
        return ENOTEMPTY;
    case ERROR_NOT_SAME_DEVICE:
        return EXDEV;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_NOT_SUPPORTED:
    case ERROR_CALL_NOT_IMPLEMENTED:
        return ENOSYS;
    case ERROR_OPERATION_ABORTED:
    case ERROR_REQUEST_ABORTED:
        return ECANCELED;
    default:
        return EIO;
    }
}

Error ErrorFromWin32(DWORD code, const std::string& path) {
    Error e{ErrnoFromWin32(code), path, {}};
    wchar_t* text = nullptr;
    const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                         FORMAT_MESSAGE_IGNORE_INSERTS,
                                     nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    if (n > 0 && text) {
        std::wstring_view w(text, n);
        while (!w.empty() && (w.back() == L'\r' || w.back() == L'\n' || w.back() == L' ' || w.back() == L'.'))
            w.remove_suffix(1);
        e.Text = NarrowToUtf8(w);
    }
    if (text)
        ::LocalFree(text);
    if (e.Text.empty())
        e.Text = SystemErrorText(e.Code);
    return e;
}

Error LastWin32Error(const std::string& path) {
    const DWORD code = ::GetLastError();
    return ErrorFromWin32(code, path);
}

} // namespace platform::detail
