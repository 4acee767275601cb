#include "platform/PathKind.h"

#include "platform/FolderHandle_p.h"

#include "platform/UniqueFd_posix_p.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// A chain of folders deeper than this has a loop in it (a file system that gives ".." a new inode each
// time); no real tree comes near it.
constexpr int kMostFolders = 4096;

TFileId IdOf(const struct stat& st) {
    return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

} // namespace

Result<TEntryKind> PathKind(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return TEntryKind::None;
        return Error::FromLastErrno(path);
    }
    return detail::KindOfMode(st.st_mode);
}

Result<std::vector<TFileId>> FoldersAbove(const std::string& path) {
    std::string start = path.empty() ? std::string(".") : path;
    detail::UniqueFd folder(-1);
    for (;;) {
        folder = detail::UniqueFd(::open(start.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folder.get() >= 0)
            break;
        if (errno != ENOENT && errno != ENOTDIR)
            return Error::FromLastErrno(start);
        const std::string parent = PathDir(start);
        start = parent.empty() ? std::string(".") : parent;
    }
    std::vector<TFileId> chain;
    for (int depth = 0; depth < kMostFolders; ++depth) {
        struct stat st {};
        if (::fstat(folder.get(), &st) != 0)
            return Error::FromLastErrno(start);
        const TFileId id = IdOf(st);
        // The root is its own parent.
        if (!chain.empty() && chain.back() == id)
            break;
        chain.push_back(id);
        detail::UniqueFd up(::openat(folder.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (up.get() < 0)
            return Error::FromLastErrno(start);
        folder = std::move(up);
    }
    return chain;
}

} // namespace platform
