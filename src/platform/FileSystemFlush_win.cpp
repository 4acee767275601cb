#include "platform/FileSystemFlush.h"

#include "platform/Files.h"
#include "platform/WinPaths_p.h"

namespace platform {
namespace {

// The volume that holds path, as "C:\" or a mount folder; empty when it cannot be found.
std::wstring VolumeOf(const std::string& path) {
    wchar_t volume[MAX_PATH + 1] = {};
    if (!::GetVolumePathNameW(detail::LongPath(path).c_str(), volume, MAX_PATH + 1))
        return {};
    return volume;
}

} // namespace

uint64_t FileSystemIdOf(const std::string& path) {
    if (!PathExists(path))
        return 0;
    const std::wstring volume = VolumeOf(path);
    DWORD serial = 0;
    if (volume.empty() ||
        !::GetVolumeInformationW(volume.c_str(), nullptr, 0, &serial, nullptr, nullptr, nullptr, 0))
        return 0;
    return static_cast<uint64_t>(serial) + 1; // never 0 for a path that exists
}

Result<void> FlushFileSystemOf(const std::string& path) {
    // A whole volume is flushed through its device, which only an administrator may open for writing;
    // for everybody else this fails and each file is flushed on its own.
    std::wstring volume = VolumeOf(path);
    if (volume.empty())
        return detail::LastWin32Error(path);
    wchar_t name[MAX_PATH + 1] = {};
    if (volume.back() != L'\\')
        volume += L'\\';
    if (!::GetVolumeNameForVolumeMountPointW(volume.c_str(), name, MAX_PATH + 1))
        return detail::LastWin32Error(path);
    std::wstring device = name;
    if (!device.empty() && device.back() == L'\\')
        device.pop_back(); // the volume itself, not its root folder
    HANDLE h = ::CreateFileW(device.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return detail::LastWin32Error(path);
    Result<void> flushed;
    if (!::FlushFileBuffers(h))
        flushed = detail::LastWin32Error(path);
    ::CloseHandle(h);
    return flushed;
}

} // namespace platform
