/*
 * Tells file systems apart by device number and flushes a whole one with syncfs, which needs just
 * a descriptor of something on it.
 */
#include "platform/FileSystemFlush.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

uint64_t FileSystemIdOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return 0;
    return static_cast<uint64_t>(st.st_dev) + 1; // never 0 for a path that exists
}

Result<void> FlushFileSystemOf(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Error::FromLastErrno(path);
    Result<void> flushed;
    // The error is taken before close, which may overwrite errno.
    if (::syncfs(fd) != 0)
        flushed = Error::FromLastErrno(path);
    ::close(fd);
    return flushed;
}

} // namespace platform
