/*
 * Carries paths and error codes across the Windows boundary. LongPath widens the bytes name by
 * name through WidenBytes and WidenPart, makes the result absolute by editing text, then rebuilds
 * it from a root and a stack of names. For a relative path it asks for the current folder at each
 * call, so the same bytes can give another result after a change of folder. Failures run the other
 * way: LastWin32Error takes the thread's error code, and ErrorFromWin32 pairs its C number with a
 * text.
 */
#include "platform/WinPaths_p.h"

#include "platform/Files.h"

#include <cerrno>
#include <cwctype>
#include <vector>

namespace platform::detail {

namespace {

// Tries strict UTF-8 first: MB_ERR_INVALID_CHARS makes malformed bytes fail instead of being
// replaced, and that failure selects codePage. The bytes CF F0 fail, since F0 cannot follow the
// lead byte CF, and in code page 1251 they become two Cyrillic letters.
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
    // Start may equal the size: an empty path or one ending in a separator gets a last round with
    // an empty part, which adds nothing.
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

namespace {

bool IsSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

bool IsDriveLetter(wchar_t c) {
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

// The current folder in the system's own spelling, without the long-path prefix.
std::wstring CurrentFolder() {
    const DWORD need = ::GetCurrentDirectoryW(0, nullptr);
    std::wstring dir(need, L'\0');
    const DWORD got = need == 0 ? 0 : ::GetCurrentDirectoryW(need, dir.data());
    // The first call counts the terminator, the second does not: for C:\maps need is 8 and got is
    // 7. If the folder became longer in between, got is not below need and the result is empty.
    dir.resize(got < need ? got : 0);
    // The longer prefix has to be tested first, as the shorter one matches it too;
    // \\?\UNC\server\share becomes \\server\share.
    if (dir.rfind(L"\\\\?\\UNC\\", 0) == 0)
        return L"\\\\" + dir.substr(8);
    if (dir.rfind(L"\\\\?\\", 0) == 0)
        return dir.substr(4);
    return dir;
}

// The current folder of another drive ("D:" alone names it), which the system keeps per drive.
std::wstring CurrentFolderOfDrive(wchar_t drive) {
    const std::wstring current = CurrentFolder();
    if (current.size() >= 2 && current[1] == L':' && ::towupper(current[0]) == ::towupper(drive))
        return current;
    const wchar_t name[] = {drive, L':', L'\0'};
    wchar_t buf[MAX_PATH + 1];
    const DWORD got = ::GetFullPathNameW(name, MAX_PATH + 1, buf, nullptr);
    if (got == 0 || got > MAX_PATH)
        return std::wstring{drive, L':', L'\\'};
    return std::wstring(buf, got);
}

// The length of the root of an absolute path: "C:" of "C:\maps", "\\server\share" of a share; 0 for none.
std::size_t RootLength(const std::wstring& full) {
    if (full.size() >= 2 && IsDriveLetter(full[0]) && full[1] == L':')
        return 2;
    if (full.size() >= 2 && IsSeparator(full[0]) && IsSeparator(full[1])) {
        // For \\server\share\x the scan stops at 8, steps over that separator to 9 and ends at 14,
        // so the root leaves out the separator after the share.
        std::size_t end = 2;
        for (int part = 0; part < 2 && end < full.size(); ++part) {
            while (end < full.size() && !IsSeparator(full[end]))
                ++end;
            if (part == 0 && end < full.size())
                ++end;
        }
        return end;
    }
    return 0;
}

} // namespace

std::wstring LongPath(const std::string& path) {
    if (path.empty())
        return {};
    std::wstring wide = WidenBytes(path);
    if (wide.rfind(L"\\\\?\\", 0) == 0)
        return wide; // already in the system's own form
    if (wide.rfind(L"\\\\.\\", 0) == 0)
        return wide; // a device the user named as one
    // Made absolute by the text, never by GetFullPathNameW: that turns a name such as "CON.map" or
    // "aux.jpg" into a device, while in the long form every name is a file's.
    std::wstring full;
    if (wide.size() >= 2 && IsDriveLetter(wide[0]) && wide[1] == L':') {
        // D:a.map is relative to the current folder of drive D: with D:\work there it becomes
        // D:\work\a.map, while D:\a.map stays as it is.
        full = wide.size() >= 3 && IsSeparator(wide[2])
                   ? wide
                   : CurrentFolderOfDrive(wide[0]) + L"\\" + wide.substr(2);
    } else if (!wide.empty() && IsSeparator(wide[0])) {
        if (wide.size() >= 2 && IsSeparator(wide[1])) {
            full = wide;
        } else {
            const std::wstring current = CurrentFolder();
            full = current.substr(0, RootLength(current)) + wide;
        }
    } else {
        full = CurrentFolder() + L"\\" + wide;
    }
    const std::size_t rootLength = RootLength(full);
    std::wstring root = full.substr(0, rootLength);
    // The system does not translate / in the long form, and the test for a share below looks for
    // two backslashes.
    for (wchar_t& c : root)
        if (c == L'/')
            c = L'\\';
    // The names below the root, "." and empty ones dropped and ".." taking away the name before it.
    std::vector<std::wstring> names;
    for (std::size_t start = rootLength; start <= full.size();) {
        std::size_t end = start;
        while (end < full.size() && !IsSeparator(full[end]))
            ++end;
        std::wstring name = full.substr(start, end - start);
        if (name == L"..") {
            // At the root there is nothing left to take away, so C:\a\..\..\b ends as \\?\C:\b.
            if (!names.empty())
                names.pop_back();
        } else if (!name.empty() && name != L".") {
            names.push_back(std::move(name));
        }
        start = end + 1;
    }
    std::wstring out = root.rfind(L"\\\\", 0) == 0 ? L"\\\\?\\UNC\\" + root.substr(2) : L"\\\\?\\" + root;
    for (const std::wstring& name : names)
        out += L"\\" + name;
    // Without it \\?\C: would name the volume itself and not its top folder.
    if (names.empty())
        out += L"\\"; // a drive's or a share's root keeps its separator
    return out;
}

std::string ExistingFolderOf(const std::string& path) {
    std::string dir = AbsolutePath(path.empty() ? std::string(".") : path);
    while (!IsDirectory(dir)) {
        std::string up = PathDir(dir);
        // A parent that is empty or equal to dir means the top was reached; without this test the
        // climb would never end there.
        if (up.empty() || up == dir)
            return {};
        dir = std::move(up);
    }
    return dir;
}

int ErrnoFromWin32(DWORD code) {
    // The two sets of numbers must not be mixed: access denied is 5 on the Windows side, which as
    // a C number is EIO. A file in use gives EBUSY, kept apart from the EACCES of a refused one.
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
    // The system allocates the text, hence the address of the pointer passed as the buffer and the
    // LocalFree below. Inserts are ignored because messages may hold placeholders such as %1 and
    // no arguments are given.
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
    // Read before the conversion, whose own system calls may overwrite it; for the same reason
    // callers must come here straight after the failed call.
    const DWORD code = ::GetLastError();
    return ErrorFromWin32(code, path);
}

} // namespace platform::detail
