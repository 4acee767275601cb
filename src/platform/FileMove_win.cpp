#include "platform/FileMove.h"

#include "platform/WinPaths_p.h"

#include <cerrno>

namespace platform {

Result<void> MoveFileNoReplace(const std::string& from, const std::string& to) {
    // Without MOVEFILE_REPLACE_EXISTING the system refuses a name that is taken; across volumes it copies
    // and removes the original once the copy is complete.
    if (::MoveFileExW(detail::LongPath(from).c_str(), detail::LongPath(to).c_str(),
                      MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH))
        return Result<void>();
    return detail::LastWin32Error(to);
}

Result<void> LinkFileNoReplace(const std::string& from, const std::string& to) {
    if (::CreateHardLinkW(detail::LongPath(to).c_str(), detail::LongPath(from).c_str(), nullptr))
        return Result<void>();
    Error e = detail::LastWin32Error(to);
    // FAT and other file systems without links answer in several ways; callers fall back on any of them.
    if (e.Code != EEXIST && e.Code != ENOENT && e.Code != EACCES && e.Code != EXDEV)
        e.Code = ENOTSUP;
    return e;
}

Result<void> RemoveFileName(const std::string& path) {
    const std::wstring wide = detail::LongPath(path);
    const DWORD a = ::GetFileAttributesW(wide.c_str());
    // A link to a folder is removed as a folder entry, never what it points to.
    if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
        (a & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return ::RemoveDirectoryW(wide.c_str()) ? Result<void>() : detail::LastWin32Error(path);
    return ::DeleteFileW(wide.c_str()) ? Result<void>() : detail::LastWin32Error(path);
}

} // namespace platform
