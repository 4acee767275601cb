#include "platform/FolderLock.h"

#include "platform/FolderLock_p.h"
#include "platform/WinPaths_p.h"

#include <cerrno>

namespace platform::detail {
namespace {

// One named mutex per folder stands for its lock: folders cannot be locked themselves on Windows. The name
// comes from the folder's identity (volume serial and file index), so that every spelling of one folder
// finds one mutex. The system gives a mutex up when its process ends, a killed run included. Lock and
// Release run on one thread, as a mutex belongs to the thread that took it.
std::wstring MutexName(const TFolder& folder) {
    wchar_t name[80];
    ::swprintf(name, 80, L"Local\\velmora-folder-%016llx-%016llx",
               static_cast<unsigned long long>(folder.Id().Device),
               static_cast<unsigned long long>(folder.Id().Inode));
    return name;
}

} // namespace

Result<intptr_t> OpenFolderLock(const TFolder& folder) {
    HANDLE m = ::CreateMutexW(nullptr, FALSE, MutexName(folder).c_str());
    if (!m)
        return LastWin32Error(folder.Path());
    return reinterpret_cast<intptr_t>(m);
}

bool TakeFolderLock(intptr_t lock, int ms) {
    // WAIT_ABANDONED: the run that held it has ended without giving it back; it is ours now.
    return ::WaitForSingleObject(reinterpret_cast<HANDLE>(lock), static_cast<DWORD>(ms)) != WAIT_TIMEOUT;
}

std::string FolderLockHolder(const TFolder&) {
    return "another run";
}

void CloseFolderLock(intptr_t lock) {
    ::ReleaseMutex(reinterpret_cast<HANDLE>(lock));
    ::CloseHandle(reinterpret_cast<HANDLE>(lock));
}

} // namespace platform::detail
