#include "platform/FolderLock.h"

#include "platform/FolderLock_p.h"
#include "platform/WinPaths_p.h"

#include <cerrno>
#include <functional>

namespace platform::detail {
namespace {

// One named mutex per folder stands for its lock: folders cannot be locked themselves on Windows. The name
// comes from the folder's full path in one letter case, as the file system matches names; a hash keeps it
// within the length that object names allow. The system gives a mutex up when its process ends, a killed
// run included. Lock and Release run on one thread, as a mutex belongs to the thread that took it.
std::wstring MutexName(const std::string& dir) {
    std::wstring full = LongPath(dir.empty() ? std::string(".") : dir);
    ::CharUpperBuffW(full.data(), static_cast<DWORD>(full.size()));
    const size_t hash = std::hash<std::wstring>{}(full);
    wchar_t name[64];
    ::swprintf(name, 64, L"Local\\velmora-folder-%016llx", static_cast<unsigned long long>(hash));
    return name;
}

} // namespace

Result<intptr_t> OpenFolderLock(const std::string& dir) {
    if (!IsDirectory(dir.empty() ? std::string(".") : dir))
        return Error::FromErrno(ENOENT, dir);
    HANDLE m = ::CreateMutexW(nullptr, FALSE, MutexName(dir).c_str());
    if (!m)
        return LastWin32Error(dir);
    return reinterpret_cast<intptr_t>(m);
}

bool TryFolderLock(intptr_t lock) {
    // WAIT_ABANDONED: the run that held it has ended without giving it back; it is ours now.
    return ::WaitForSingleObject(reinterpret_cast<HANDLE>(lock), 0) != WAIT_TIMEOUT;
}

void WaitForFolderLock(intptr_t lock) {
    ::WaitForSingleObject(reinterpret_cast<HANDLE>(lock), INFINITE);
}

void CloseFolderLock(intptr_t lock) {
    ::ReleaseMutex(reinterpret_cast<HANDLE>(lock));
    ::CloseHandle(reinterpret_cast<HANDLE>(lock));
}

} // namespace platform::detail
