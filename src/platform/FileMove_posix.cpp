#include "platform/FileMove.h"

#include "platform/FileCopy.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

Result<void> MoveFileNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return Result<void>();
    int err = errno;
    if (err == EINVAL || err == ENOSYS) {
        // The file system cannot rename without replacing: a hard link cannot replace either.
        if (::link(from.c_str(), to.c_str()) == 0) {
            ::unlink(from.c_str());
            return Result<void>();
        }
        err = errno;
        if (err != EPERM && err != ENOTSUP && err != EOPNOTSUPP)
            return Error::FromErrno(err, to);
        // No hard links either (FAT, some network file systems): test, then rename. Another program could
        // create the name in between; nothing in this program does.
        if (PathExists(to))
            return Error::FromErrno(EEXIST, to);
        if (::rename(from.c_str(), to.c_str()) == 0)
            return Result<void>();
        err = errno;
    }
    if (err != EXDEV)
        return Error::FromErrno(err, to);
    if (PathExists(to))
        return Error::FromErrno(EEXIST, to);
    if (Result<void> copied = CopyFileKeepingTime(from, to); !copied.ok())
        return copied;
    if (::unlink(from.c_str()) != 0) {
        err = errno;
        ::unlink(to.c_str());
        return Error::FromErrno(err, to);
    }
    return Result<void>();
}

Result<void> LinkFileNoReplace(const std::string& from, const std::string& to) {
    return ::link(from.c_str(), to.c_str()) == 0 ? Result<void>() : Error::FromLastErrno(to);
}

Result<void> RemoveFileName(const std::string& path) {
    return ::unlink(path.c_str()) == 0 ? Result<void>() : Error::FromLastErrno(path);
}

} // namespace platform
