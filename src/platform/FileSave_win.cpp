#include "platform/FileSave.h"

#include "platform/TempFiles.h"
#include "platform/WinPaths_p.h"

#include <cerrno>

namespace platform {
namespace {

Error Refused(int code, const std::string& why, const std::string& path) {
    return Error{code, path, why};
}

class Handle {
public:
    explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
    ~Handle() {
        if (h_ != INVALID_HANDLE_VALUE)
            ::CloseHandle(h_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    Handle& operator=(Handle&& other) noexcept {
        std::swap(h_, other.h_);
        return *this;
    }
    HANDLE get() const { return h_; }

private:
    HANDLE h_;
};

Result<void> PutAll(HANDLE h, std::string_view bytes) {
    LARGE_INTEGER zero{};
    if (!::SetFilePointerEx(h, zero, nullptr, FILE_BEGIN))
        return detail::LastWin32Error();
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD put = 0;
        const auto want = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
        if (!::WriteFile(h, bytes.data() + done, want, &put, nullptr))
            return detail::LastWin32Error();
        done += put;
    }
    return Result<void>();
}

Result<void> PutAllAndCut(HANDLE h, std::string_view bytes) {
    if (Result<void> r = PutAll(h, bytes); !r.ok())
        return r;
    if (!::SetEndOfFile(h) || !::FlushFileBuffers(h))
        return detail::LastWin32Error();
    return Result<void>();
}

Result<void> GetAll(HANDLE h, std::string& bytes) {
    bytes.clear();
    LARGE_INTEGER zero{};
    if (!::SetFilePointerEx(h, zero, nullptr, FILE_BEGIN))
        return detail::LastWin32Error();
    char buf[65536];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(h, buf, sizeof buf, &got, nullptr))
            return detail::LastWin32Error();
        if (got == 0)
            return Result<void>();
        bytes.append(buf, got);
    }
}

// The file a map path names, where the save may write: the path itself, or the target of a link that
// stays inside the link's folder. A link leading elsewhere would let a collection's file rewrite any
// file of the system.
Result<void> WritableTarget(const std::string& path, std::string& target) {
    target = path;
    const DWORD a = ::GetFileAttributesW(detail::LongPath(path).c_str());
    if (a == INVALID_FILE_ATTRIBUTES)
        return detail::LastWin32Error(path);
    if ((a & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
        return Result<void>();
    const std::string real = ResolvedPath(path);
    const std::string realDir = ResolvedPath(PathDir(AbsolutePath(path)));
    if (real.empty() || realDir.empty())
        return Error::FromErrno(ENOENT, path);
    if (!IsBelowFolder(real, realDir))
        return Refused(ELOOP, "is a link to a file outside its folder", path);
    target = real;
    return Result<void>();
}

// Opens the file a save may rewrite, refusing what SaveFileInPlace refuses.
Result<void> OpenRewritable(const std::string& path, std::string& target, Handle& h,
                            BY_HANDLE_FILE_INFORMATION& info) {
    if (path.empty())
        return Error::FromErrno(ENOENT, path);
    if (Result<void> r = WritableTarget(path, target); !r.ok())
        return r;
    const std::wstring wide = detail::LongPath(target);
    const DWORD a = ::GetFileAttributesW(wide.c_str());
    if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return Error::FromErrno(EISDIR, path);
    // Opening for writing asks the system whether this user may write the file (a read-only file is
    // refused here as well); nothing is changed yet.
    h = Handle(::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (h.get() == INVALID_HANDLE_VALUE)
        return detail::LastWin32Error(path);
    if (::GetFileType(h.get()) != FILE_TYPE_DISK)
        return Refused(EINVAL, "not a regular file", path);
    if (!::GetFileInformationByHandle(h.get(), &info))
        return detail::LastWin32Error(path);
    return Result<void>();
}

Result<void> WriteTemp(TTempFile& tmp, const std::string& dir, std::string_view bytes) {
    if (Result<void> r = TTempFile::Create(dir, tmp); !r.ok())
        return r;
    const auto h = reinterpret_cast<HANDLE>(tmp.Fd());
    if (Result<void> r = PutAll(h, bytes); !r.ok())
        return r;
    if (!::FlushFileBuffers(h))
        return detail::LastWin32Error();
    return Result<void>();
}

// Writes over the file itself, so that every hard link keeps seeing it. The old bytes are first put into a
// flushed temporary file: a crash midway leaves them beside the map.
Result<void> WriteThroughBackup(HANDLE h, const std::string& dir, std::string_view bytes) {
    std::string old;
    if (Result<void> r = GetAll(h, old); !r.ok())
        return r;
    TTempFile backup;
    if (Result<void> r = WriteTemp(backup, dir, old); !r.ok())
        return r;
    if (Result<void> r = PutAllAndCut(h, bytes); !r.ok()) {
        (void)PutAllAndCut(h, old); // best effort: the old bytes back where they were
        return r;
    }
    backup.Discard();
    return Result<void>();
}

} // namespace

// The names beneath a held folder are used by their paths on Windows (see FolderHandle_win.cpp).

Result<void> CheckRewritable(const TFolder& folder, std::string_view name) {
    if (!IsLeafName(name))
        return Refused(EINVAL, "not a single file name", folder.PathOf(name));
    const std::string path = folder.PathOf(name);
    std::string target;
    Handle h;
    BY_HANDLE_FILE_INFORMATION info;
    return OpenRewritable(path, target, h, info);
}

// A file is saved at once here: the new file takes the old one's marks only after it has its name.
Result<void> PrepareSaveInPlace(const TFolder& folder, std::string_view name, std::string_view bytes,
                                const TFileStamp* expected, TTempFile& prepared) {
    prepared.Discard();
    if (!IsLeafName(name))
        return Refused(EINVAL, "not a single file name", folder.PathOf(name));
    const std::string path = folder.PathOf(name);
    std::string target;
    Handle h;
    BY_HANDLE_FILE_INFORMATION info;
    if (Result<void> r = OpenRewritable(path, target, h, info); !r.ok())
        return r;
    if (expected && expected->Valid()) {
        TFileStamp now;
        if (Result<void> r = GetFileStamp(target, now); !r.ok() || !(now == *expected))
            return Refused(FileChangedError, "changed by someone else", path);
    }
    const std::string dir = PathDir(AbsolutePath(target));
    if (info.nNumberOfLinks > 1)
        return WriteThroughBackup(h.get(), dir, bytes);

    TTempFile tmp;
    if (Result<void> r = WriteTemp(tmp, dir, bytes); !r.ok())
        return r;
    h = Handle(); // the old file must not be held open while it is replaced
    if (Result<void> r = tmp.Commit(target, true); !r.ok())
        return r;
    // The new file takes the old one's marks (hidden, archive, ...), as a file rewritten in place keeps them.
    ::SetFileAttributesW(detail::LongPath(target).c_str(), info.dwFileAttributes);
    return Result<void>();
}

Result<void> WriteFileReplacing(const TFolder& folder, std::string_view name, std::string_view bytes) {
    if (!IsLeafName(name))
        return Refused(EINVAL, "not a single file name", folder.PathOf(name));
    const std::string path = folder.PathOf(name);
    if (IsDirectory(path))
        return Error::FromErrno(EISDIR, path);
    // A link at path is replaced by the file: the rename takes the name, not the link's target.
    TTempFile tmp;
    if (Result<void> r = WriteTemp(tmp, PathDir(AbsolutePath(path)), bytes); !r.ok())
        return r;
    return tmp.Commit(path, true);
}

Result<void> FlushTogether(const std::vector<const TTempFile*>& files) {
    for (const TTempFile* f : files) {
        if (f->Fd() != -1 && !::FlushFileBuffers(reinterpret_cast<HANDLE>(f->Fd())))
            return detail::LastWin32Error(f->Path());
    }
    return Result<void>();
}

// Each temporary file is flushed as it is written: flush has nothing left to put off.
Result<void> WriteTempLike(const TFolder& folder, std::string_view bytes, const TFolder& likeFolder,
                           std::string_view likeName, TTempFile& tmp, TTempFlush /*flush*/) {
    const std::string dir = folder.Path();
    const std::string like = likeFolder.PathOf(likeName);
    // Windows files have no permission bits or owner to take over; the folder's rules apply.
    if (!PathExists(like))
        return Error::FromErrno(ENOENT, like);
    if (Result<void> r = WriteTemp(tmp, dir, bytes); !r.ok()) {
        tmp.Discard();
        return r;
    }
    return Result<void>();
}

} // namespace platform
