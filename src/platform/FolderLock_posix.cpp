#include "platform/FolderLock.h"

#include "platform/FolderLock_p.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/file.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

namespace platform::detail {

// The lock is an advisory one on a description of the folder of its own: flock locks belong to an open
// file description, so a second handle of the same folder in this process would otherwise share it.
Result<intptr_t> OpenFolderLock(const TFolder& folder) {
    const int fd = ::openat(static_cast<int>(folder.Native()), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return Error::FromLastErrno(folder.Path());
    return intptr_t{fd};
}

bool TakeFolderLock(intptr_t lock, int ms) {
    constexpr int kStepMs = 10;
    for (int waited = 0;; waited += kStepMs) {
        if (::flock(static_cast<int>(lock), LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        if (waited >= ms)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(kStepMs));
    }
}

// /proc/locks names the process of every flock by the locked file's device and inode:
// "1: FLOCK  ADVISORY  WRITE 4242 08:01:1234 0 EOF".
std::string FolderLockHolder(const TFolder& folder) {
    std::ifstream locks("/proc/locks");
    const TFileId id = folder.Id();
    char wanted[64];
    std::snprintf(wanted, sizeof wanted, "%02x:%02x:%llu", major(static_cast<dev_t>(id.Device)),
                  minor(static_cast<dev_t>(id.Device)), static_cast<unsigned long long>(id.Inode));
    std::string line;
    while (std::getline(locks, line)) {
        std::istringstream fields(line);
        std::string number, kind, mode, access, pid, file;
        fields >> number >> kind;
        if (kind == "->")
            continue; // a waiter, not a holder
        fields >> mode >> access >> pid >> file;
        if (kind != "FLOCK" || file != wanted || pid == std::to_string(::getpid()))
            continue;
        std::ifstream comm("/proc/" + pid + "/comm");
        std::string name;
        std::getline(comm, name);
        return "process " + pid + (name.empty() ? std::string() : " (" + name + ")");
    }
    return "another run";
}

void CloseFolderLock(intptr_t lock) {
    ::close(static_cast<int>(lock));
}

} // namespace platform::detail
