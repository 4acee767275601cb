#include "platform/AppPaths.h"
#include "platform/AppPaths_p.h"

#include "platform/Files.h"
#include "platform/WinPaths_p.h"

#include <shlobj.h>

namespace platform {

namespace detail {

std::string UserConfigDir() {
    // %APPDATA%\velmora: the roaming profile, where Windows programs keep their settings.
    wchar_t* folder = nullptr;
    std::string dir;
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &folder)) && folder)
        dir = NarrowToUtf8(folder);
    ::CoTaskMemFree(folder);
    if (dir.empty()) {
        if (const wchar_t* appData = ::_wgetenv(L"APPDATA"); appData && *appData)
            dir = NarrowToUtf8(appData);
    }
    return dir.empty() ? dir : JoinPath(dir, "velmora");
}

std::string UserStateDir() {
    // %LOCALAPPDATA%\velmora: what belongs to this computer, never carried along with a roaming profile.
    wchar_t* folder = nullptr;
    std::string dir;
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &folder)) && folder)
        dir = NarrowToUtf8(folder);
    ::CoTaskMemFree(folder);
    if (dir.empty()) {
        if (const wchar_t* local = ::_wgetenv(L"LOCALAPPDATA"); local && *local)
            dir = NarrowToUtf8(local);
    }
    return dir.empty() ? dir : JoinPath(dir, "velmora");
}

std::string UserCacheDir() {
    // The local application data, as the state: a cache never travels with a roaming profile.
    return UserStateDir();
}

void KeepToOwner(const std::string&) {
    // A folder in the user's profile is the user's alone already.
}

} // namespace detail

std::string ProgramDir() {
    std::wstring exe(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, exe.data(), static_cast<DWORD>(exe.size()));
        if (n == 0)
            return ".";
        if (n < exe.size()) {
            exe.resize(n);
            break;
        }
        exe.resize(exe.size() * 2);
    }
    std::string path = detail::NarrowToUtf8(exe);
    if (path.rfind("\\\\?\\", 0) == 0)
        path.erase(0, 4);
    return PathDir(path);
}

} // namespace platform
