#include "platform/PathKind.h"

#include "platform/WinPaths_p.h"

#include <cerrno>

namespace platform {
namespace {

// A chain of folders deeper than this cannot be a real path.
constexpr int kMostFolders = 4096;

} // namespace

Result<TEntryKind> PathKind(const std::string& path) {
    const DWORD a = ::GetFileAttributesW(detail::LongPath(path).c_str());
    if (a == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = ::GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
            return TEntryKind::None;
        return detail::ErrorFromWin32(code, path);
    }
    if (a & FILE_ATTRIBUTE_REPARSE_POINT)
        return TEntryKind::Link;
    if (a & FILE_ATTRIBUTE_DIRECTORY)
        return TEntryKind::Folder;
    if (a & FILE_ATTRIBUTE_DEVICE)
        return TEntryKind::Other;
    return TEntryKind::RegularFile;
}

// Windows has no ".." of a handle: the nearest existing folder is resolved to its final path, whose
// parents are then its real folders.
Result<std::vector<TFileId>> FoldersAbove(const std::string& path) {
    std::string start = path;
    while (!IsDirectory(start)) {
        const std::string parent = PathDir(start);
        if (parent.empty() || parent == start)
            return Error::FromErrno(ENOENT, path);
        start = parent;
    }
    std::string folder = ResolvedPath(start);
    if (folder.empty())
        return Error::FromErrno(ENOENT, path);
    std::vector<TFileId> chain;
    for (int depth = 0; depth < kMostFolders; ++depth) {
        Result<TFolder> open = TFolder::Open(folder);
        if (!open)
            return open.error();
        chain.push_back(open.value().Id());
        const std::string parent = PathDir(folder);
        if (parent.empty() || parent == folder)
            break;
        folder = parent;
    }
    return chain;
}

} // namespace platform
