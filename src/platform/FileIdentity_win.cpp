#include "platform/FileIdentity.h"

#include "platform/WinPaths_p.h"

#include <cerrno>

namespace platform {
namespace {

// FILETIME and the basic information's times count 100-nanosecond steps since 1601.
constexpr int64_t EpochDiffTicks = 116444736000000000LL;

int64_t Nanoseconds(int64_t ticks) {
    return (ticks - EpochDiffTicks) * 100;
}

} // namespace

Result<void> GetFileIdentity(const std::string& path, TFileIdentity& identity) {
    identity = {};
    if (path.empty())
        return Error::FromErrno(ENOENT, path);
    HANDLE h = ::CreateFileW(detail::LongPath(path).c_str(), 0,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return detail::LastWin32Error(path);
    BY_HANDLE_FILE_INFORMATION info;
    FILE_BASIC_INFO basic;
    const bool ok = ::GetFileInformationByHandle(h, &info) != 0 &&
                    ::GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic) != 0;
    Result<void> result = ok ? Result<void>() : Result<void>(detail::LastWin32Error(path));
    ::CloseHandle(h);
    if (!ok)
        return result;
    identity.Device = info.dwVolumeSerialNumber;
    identity.Inode = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    identity.Size =
        static_cast<int64_t>((static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    identity.MtimeNs = Nanoseconds(basic.LastWriteTime.QuadPart);
    identity.CtimeNs = Nanoseconds(basic.ChangeTime.QuadPart);
    return result;
}

int64_t WallClockNs() {
    FILETIME now;
    ::GetSystemTimeAsFileTime(&now);
    return Nanoseconds(
        static_cast<int64_t>((static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime));
}

} // namespace platform
