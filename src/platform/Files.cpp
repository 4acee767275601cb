#include "platform/Files.h"

#include "platform/Files_p.h"
#include "platform/RawFile.h"
#include "platform/TempFiles.h"

#include <cerrno>

namespace platform {
namespace {

// A failure at one step of an atomic write, told as that step of the write of path.
Error AtStep(const char* step, Error e, const std::string& path) {
    e.Path = path;
    e.Text = std::string(step) + ": " + e.Text;
    return e;
}

} // namespace

Result<void> WriteFileAtomic(const std::string& path, std::string_view bytes) {
    if (path.empty())
        return Error::FromErrno(ENOENT, path);
    Result<std::string> target = detail::FileToReplace(path);
    if (!target.ok())
        return target.error();
    TTempFile tmp;
    if (Result<void> r = TTempFile::Create(PathDir(target.value()), tmp); !r.ok())
        return AtStep("create temporary file", r.error(), path);
    if (Result<void> r = tmp.TakeModeOf(target.value()); !r.ok())
        return AtStep("set permissions", r.error(), path);
    const auto size = static_cast<int64_t>(bytes.size());
    if (size > 0) {
        Result<int64_t> put = WriteFile(tmp.Fd(), bytes.data(), size);
        if (!put.ok())
            return AtStep("write", put.error(), path);
        if (put.value() < size)
            return AtStep("write", Error::FromErrno(ENOSPC), path);
    }
    if (Result<void> r = FlushToDisk(tmp.Fd()); !r.ok())
        return AtStep("flush", r.error(), path);
    // The rename is made durable with its folder; the temporary file goes on every failure.
    if (Result<void> r = tmp.Commit(target.value(), true); !r.ok())
        return AtStep("rename", r.error(), path);
    return Result<void>();
}

std::string JoinPath(std::string_view dir, std::string_view name) {
    if (dir.empty())
        return std::string(name);
    std::string out;
    out.reserve(dir.size() + 1 + name.size());
    out.append(dir);
    out += PathSeparator;
    out.append(name);
    return out;
}

std::string NativeSeparators(std::string path) {
    for (char& c : path)
        if (IsPathSeparator(c))
            c = PathSeparator;
    return path;
}

std::string WithoutTrailingSeparators(std::string path) {
    const std::size_t root = !FileNamesHeedCase && path.size() >= 3 && path[1] == ':' ? 3 : 1;
    while (path.size() > root && IsPathSeparator(path.back()))
        path.pop_back();
    return path;
}

std::string PathDir(std::string_view path) {
    size_t p = path.find_last_of(PathSeparators);
    if (p == std::string_view::npos)
        return {};
    // A root keeps its separator: "/" and, where drives have letters, "C:\".
    if (p == 0 || (!FileNamesHeedCase && p == 2 && path[1] == ':'))
        return std::string(path.substr(0, p + 1));
    return std::string(path.substr(0, p));
}

bool IsBelowFolder(std::string_view path, std::string_view folder) {
    if (folder.empty() || path.size() <= folder.size() || path.substr(0, folder.size()) != folder)
        return false;
    // The root ends in its separator; every other folder is followed by one in a path below it.
    return IsPathSeparator(folder.back()) || IsPathSeparator(path[folder.size()]);
}

std::string PathName(std::string_view path) {
    size_t p = path.find_last_of(PathSeparators);
    return std::string(p == std::string_view::npos ? path : path.substr(p + 1));
}

} // namespace platform
