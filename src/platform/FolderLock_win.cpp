#include "platform/FolderLock.h"

#include "platform/WinPaths_p.h"

#include <algorithm>
#include <functional>

namespace platform {
namespace {

// One named mutex per folder stands for its lock: folders cannot be locked themselves on Windows. The name
// comes from the folder's full path in one letter case, as the file system matches names; a hash keeps it
// within the length that object names allow. The system gives a mutex up when its process ends, a killed
// run included. Lock and Release run on one thread, as a mutex belongs to the thread that took it.
std::wstring MutexName(const std::string& dir) {
    std::wstring full = detail::LongPath(dir.empty() ? std::string(".") : dir);
    ::CharUpperBuffW(full.data(), static_cast<DWORD>(full.size()));
    const size_t hash = std::hash<std::wstring>{}(full);
    wchar_t name[64];
    ::swprintf(name, 64, L"Local\\velmora-folder-%016llx", static_cast<unsigned long long>(hash));
    return name;
}

} // namespace

TFolderLocks::~TFolderLocks() {
    Release();
}

Result<void> TFolderLocks::Lock(std::vector<std::string> dirs,
                                const std::function<void(const std::string& dir)>& onWait) {
    std::sort(dirs.begin(), dirs.end());
    dirs.erase(std::unique(dirs.begin(), dirs.end()), dirs.end());
    Result<void> result;
    for (const auto& dir : dirs) {
        if (std::find(held_.begin(), held_.end(), dir) != held_.end())
            continue;
        if (!IsDirectory(dir.empty() ? std::string(".") : dir)) {
            Error e = Error::FromErrno(ENOENT, dir);
            e.Text = dir + ": " + e.Text;
            result = std::move(e);
            continue;
        }
        HANDLE m = ::CreateMutexW(nullptr, FALSE, MutexName(dir).c_str());
        if (!m) {
            Error e = detail::LastWin32Error(dir);
            e.Text = dir + ": " + e.Text;
            result = std::move(e);
            continue;
        }
        // WAIT_ABANDONED: the run that held it has ended without giving it back; it is ours now.
        if (::WaitForSingleObject(m, 0) == WAIT_TIMEOUT) {
            if (onWait)
                onWait(dir);
            ::WaitForSingleObject(m, INFINITE);
        }
        held_.push_back(dir);
        fds_.push_back(reinterpret_cast<intptr_t>(m));
    }
    return result;
}

void TFolderLocks::Release() {
    for (intptr_t m : fds_) {
        ::ReleaseMutex(reinterpret_cast<HANDLE>(m));
        ::CloseHandle(reinterpret_cast<HANDLE>(m));
    }
    fds_.clear();
    held_.clear();
}

} // namespace platform
