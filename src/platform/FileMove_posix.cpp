#include "platform/FileMove.h"

#include "platform/FileCopy.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

SysResult MoveFileNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return SysResult::Success();
    int err = errno;
    if (err == EINVAL || err == ENOSYS) {
        // The file system cannot rename without replacing: a hard link cannot replace either.
        if (::link(from.c_str(), to.c_str()) == 0) {
            ::unlink(from.c_str());
            return SysResult::Success();
        }
        err = errno;
        if (err != EPERM && err != ENOTSUP && err != EOPNOTSUPP)
            return SysResult::FromErrno(err);
        // No hard links either (FAT, some network file systems): test, then rename. Another program could
        // create the name in between; nothing in this program does.
        if (PathExists(to))
            return SysResult::FromErrno(EEXIST);
        if (::rename(from.c_str(), to.c_str()) == 0)
            return SysResult::Success();
        err = errno;
    }
    if (err != EXDEV)
        return SysResult::FromErrno(err);
    if (PathExists(to))
        return SysResult::FromErrno(EEXIST);
    if (SysResult copied = CopyFileKeepingTime(from, to); !copied.Ok())
        return copied;
    if (::unlink(from.c_str()) != 0) {
        err = errno;
        ::unlink(to.c_str());
        return SysResult::FromErrno(err);
    }
    return SysResult::Success();
}

SysResult LinkFileNoReplace(const std::string& from, const std::string& to) {
    return ::link(from.c_str(), to.c_str()) == 0 ? SysResult::Success() : SysResult::FromErrno(errno);
}

SysResult RemoveFileName(const std::string& path) {
    return ::unlink(path.c_str()) == 0 ? SysResult::Success() : SysResult::FromErrno(errno);
}

} // namespace platform
