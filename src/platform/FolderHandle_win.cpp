/*
 * Turns operations on a held folder into path-based Win32 calls. Open and OpenFolder get a handle
 * and pass it to Adopt, which checks that it is a directory and fills in the path and identity.
 * The methods that take a name join it to that path, after IsLeafName has passed it, either
 * directly or through Kind. Failures come back as Error values carrying the path concerned.
 */
#include "platform/FolderHandle.h"

#include "platform/FileMove.h"
#include "platform/FolderHandle_p.h"
#include "platform/PathKind.h"
#include "platform/WinPaths_p.h"

#include <cerrno>

// Windows has no calls relative to a folder handle in its documented API. A folder is held open without
// FILE_SHARE_DELETE, which keeps it (and, on NTFS, every folder above it) from being renamed, removed or
// swapped for a link while the program holds it; names beneath it are then used through its path, every
// folder of a walk held the same way, and a reparse point anywhere on the way is refused.

namespace platform {
namespace {

HANDLE HandleOf(const TFolder& folder) {
    return reinterpret_cast<HANDLE>(folder.Native());
}

Error NotALeaf(std::string_view name, const TFolder& folder) {
    return Error{EINVAL, folder.PathOf(name), "not a single file name"};
}

bool IsReparsePoint(const std::string& path) {
    // INVALID_FILE_ATTRIBUTES has every bit set, so without the test for it a missing path would
    // pass for a link. False therefore does not prove that the path exists.
    const DWORD a = ::GetFileAttributesW(detail::LongPath(path).c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

HANDLE OpenFolderHandle(const std::string& path, bool refuseReparse) {
    // CreateFileW opens a directory only with FILE_FLAG_BACKUP_SEMANTICS.
    // FILE_FLAG_OPEN_REPARSE_POINT refuses nothing by itself: it opens the link instead of its
    // target, and the caller still has to ask IsReparsePoint.
    return ::CreateFileW(detail::LongPath(path).c_str(), FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS | (refuseReparse ? FILE_FLAG_OPEN_REPARSE_POINT : 0),
                         nullptr);
}

} // namespace

bool IsLeafName(std::string_view name) {
    // A colon would name a drive or a stream, as in "a.txt:x", and a NUL would cut the path short
    // on its way to Win32, so that the call would act on another name than the one checked.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("\\/:") == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

void TFolder::Close() {
    if (native_ != -1)
        ::CloseHandle(HandleOf(*this));
    native_ = -1;
}

// Owns the handle from the first line on: it is closed on every failure, so callers must not close
// it themselves.
Result<TFolder> TFolder::Adopt(intptr_t native, std::string path) {
    HANDLE h = reinterpret_cast<HANDLE>(native);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(h, &info)) {
        // Read before CloseHandle, which may change the thread's last error.
        Error e = detail::LastWin32Error(path);
        ::CloseHandle(h);
        return e;
    }
    // The open call accepts plain files as well, so this is where they are turned away.
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        ::CloseHandle(h);
        return Error::FromErrno(ENOTDIR, path);
    }
    TFolder folder;
    folder.native_ = native;
    folder.path_ = std::move(path);
    // The file index comes in two 32-bit halves: high 1 and low 2 give 0x100000002.
    folder.id_ = TFileId{info.dwVolumeSerialNumber,
                         (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    return folder;
}

Result<TFolder> TFolder::Open(const std::string& path) {
    // An empty path opens the current folder, while the TFolder keeps the empty path as given. A
    // link is followed here, unlike in the walk of OpenFolder.
    HANDLE h = OpenFolderHandle(path.empty() ? std::string(".") : path, false);
    if (h == INVALID_HANDLE_VALUE)
        return detail::LastWin32Error(path);
    return Adopt(reinterpret_cast<intptr_t>(h), path);
}

Result<TFolder> TFolder::OpenFolder(std::string_view relative) const {
    std::string path = path_;
    TFolder held; // the folder the walk stands in, held so that it stays the folder checked
    for (const std::string_view name : detail::RelativeNames(relative)) {
        if (name == ".." || name.find(':') != std::string_view::npos)
            return Error{EXDEV, JoinPath(path, name), "leads out of the folder"};
        path = JoinPath(path, name);
        HANDLE h = OpenFolderHandle(path, true);
        if (h == INVALID_HANDLE_VALUE)
            return detail::LastWin32Error(path);
        Result<TFolder> step = Adopt(reinterpret_cast<intptr_t>(h), path);
        if (!step)
            return step.error();
        // Asked only once the folder is open: the handle just taken keeps the name from being
        // swapped, so the answer stays true for the next step.
        if (IsReparsePoint(path))
            return Error{ELOOP, path, "is a link"};
        // The parent is held until its child is open and checked, so the walk has no moment in
        // which neither is held.
        held = std::move(step.value());
    }
    if (held.IsOpen())
        return held;
    // Reached when relative yields no names: the result is this folder again, with a handle of its
    // own.
    HANDLE h = OpenFolderHandle(path_, false);
    if (h == INVALID_HANDLE_VALUE)
        return detail::LastWin32Error(path_);
    return Adopt(reinterpret_cast<intptr_t>(h), path_);
}

Result<TFolder> TFolder::MakeFolder(std::string_view relative, std::vector<TMadeFolder>* made) const {
    std::string path = path_;
    std::string below;
    for (const std::string_view name : detail::RelativeNames(relative)) {
        if (!IsLeafName(name))
            return Error{EXDEV, JoinPath(path, name), "leads out of the folder"};
        path = JoinPath(path, name);
        below = below.empty() ? std::string(name) : JoinPath(below, name);
        // A failure is not reported here, as the folder may simply exist already; one that is
        // really missing makes the OpenFolder at the end fail. Only folders created by this call
        // go into made, parents before children.
        if (::CreateDirectoryW(detail::LongPath(path).c_str(), nullptr) && made) {
            if (Result<TFolder> folder = OpenFolder(below))
                made->push_back({path, folder.value().Id()});
        }
    }
    return OpenFolder(relative);
}

Result<void> TFolder::RemoveEmptyFolder(std::string_view name) const {
    if (!IsLeafName(name))
        return NotALeaf(name, *this);
    // RemoveDirectoryW fails on a folder that still has entries, which is what keeps this to empty
    // ones.
    if (!::RemoveDirectoryW(detail::LongPath(PathOf(name)).c_str()))
        return detail::LastWin32Error(PathOf(name));
    return {};
}

Result<TEntryKind> TFolder::Kind(std::string_view name) const {
    if (!IsLeafName(name))
        return NotALeaf(name, *this);
    return PathKind(PathOf(name));
}

Result<TFileStamp> TFolder::Stamp(std::string_view name) const {
    Result<TEntryKind> kind = Kind(name);
    if (!kind)
        return kind.error();
    if (kind.value() == TEntryKind::Link)
        return Error{ELOOP, PathOf(name), "is a link"};
    // ENOENT lets a caller tell a missing name from one that exists but is, say, a folder.
    if (kind.value() != TEntryKind::RegularFile)
        return Error{kind.value() == TEntryKind::None ? ENOENT : EINVAL, PathOf(name), "not a regular file"};
    TFileStamp stamp;
    if (Result<void> r = GetFileStamp(PathOf(name), stamp); !r)
        return r.error();
    return stamp;
}

Result<void> TFolder::ReadFile(std::string_view name, std::string& bytes, TFileStamp* stamp) const {
    bytes.clear();
    // Called for its checks alone, which refuse links and whatever else is not a regular file; the
    // caller's stamp is left to ReadWholeFile.
    Result<TFileStamp> before = Stamp(name);
    if (!before)
        return before.error();
    return ::platform::ReadWholeFile(PathOf(name), bytes, stamp);
}

Result<void> TFolder::Remove(std::string_view name) const {
    if (!IsLeafName(name))
        return NotALeaf(name, *this);
    return RemoveFileName(PathOf(name));
}

Result<void> TFolder::Rename(std::string_view name, const TFolder& to, std::string_view toName,
                             bool replace) const {
    if (!IsLeafName(name))
        return NotALeaf(name, *this);
    if (!IsLeafName(toName))
        return NotALeaf(toName, to);
    // MOVEFILE_COPY_ALLOWED lets a move to another volume work as a copy followed by a delete, so
    // such a move is not one atomic step. Without replace, an existing target makes the call fail.
    const DWORD flags =
        MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    if (::MoveFileExW(detail::LongPath(PathOf(name)).c_str(), detail::LongPath(to.PathOf(toName)).c_str(),
                      flags))
        return {};
    return detail::LastWin32Error(to.PathOf(toName));
}

Result<void> TFolder::Link(std::string_view name, const TFolder& to, std::string_view toName) const {
    if (!IsLeafName(name))
        return NotALeaf(name, *this);
    if (!IsLeafName(toName))
        return NotALeaf(toName, to);
    if (IsReparsePoint(PathOf(name)))
        return Error{ELOOP, PathOf(name), "is a link"};
    return LinkFileNoReplace(PathOf(name), to.PathOf(toName));
}

// Does nothing on Windows; Rename asks for write-through in its own call.
void TFolder::Sync() const {}

} // namespace platform
