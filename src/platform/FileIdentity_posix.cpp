#include "platform/FileIdentity.h"

#include <cerrno>
#include <sys/stat.h>
#include <time.h>

namespace platform {
namespace {

int64_t Nanoseconds(const struct timespec& t) {
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + static_cast<int64_t>(t.tv_nsec);
}

} // namespace

Result<void> GetFileIdentity(const std::string& path, TFileIdentity& identity) {
    identity = {};
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return Error::FromErrno(path.empty() ? ENOENT : errno, path);
    identity.Device = static_cast<uint64_t>(st.st_dev);
    identity.Inode = static_cast<uint64_t>(st.st_ino);
    identity.Size = static_cast<int64_t>(st.st_size);
    identity.MtimeNs = Nanoseconds(st.st_mtim);
    identity.CtimeNs = Nanoseconds(st.st_ctim);
    return Result<void>();
}

int64_t WallClockNs() {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return Nanoseconds(now);
}

} // namespace platform
