#include "platform/Disks.h"

#include "platform/Files.h"
#include "platform/Names.h"
#include "platform/WinPaths_p.h"

#include <winioctl.h>

#include <algorithm>
#include <array>
#include <set>

namespace platform {
namespace {

// The root of the volume that holds path, "C:\" or the folder a volume is mounted on, with its separator.
std::wstring VolumeRoot(const std::string& path) {
    const std::string dir = detail::ExistingFolderOf(path);
    wchar_t volume[MAX_PATH + 1] = {};
    if (dir.empty() || !::GetVolumePathNameW(detail::LongPath(dir).c_str(), volume, MAX_PATH + 1))
        return {};
    std::wstring root = volume;
    if (root.rfind(L"\\\\?\\UNC\\", 0) == 0)
        root = L"\\\\" + root.substr(8);
    else if (root.rfind(L"\\\\?\\", 0) == 0)
        root = root.substr(4);
    if (!root.empty() && root.back() != L'\\')
        root += L'\\';
    return root;
}

// The numbers of the physical disks a volume lies on; empty when the system does not tell.
std::set<DWORD> DisksOfVolume(const std::wstring& root) {
    std::set<DWORD> disks;
    wchar_t name[MAX_PATH + 1] = {};
    if (root.empty() || !::GetVolumeNameForVolumeMountPointW(root.c_str(), name, MAX_PATH + 1))
        return disks;
    std::wstring device = name;
    if (!device.empty() && device.back() == L'\\')
        device.pop_back();
    // No access is asked: the extents are a fact anybody may read.
    HANDLE h = ::CreateFileW(device.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                             nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return disks;
    std::array<char, sizeof(VOLUME_DISK_EXTENTS) + 31 * sizeof(DISK_EXTENT)> buf{};
    DWORD got = 0;
    if (::DeviceIoControl(h, IOCTL_VOLUME_GET_VOLUME_DISK_EXTENTS, nullptr, 0, buf.data(),
                          static_cast<DWORD>(buf.size()), &got, nullptr)) {
        const auto* extents = reinterpret_cast<const VOLUME_DISK_EXTENTS*>(buf.data());
        for (DWORD i = 0; i < extents->NumberOfDiskExtents; ++i)
            disks.insert(extents->Extents[i].DiskNumber);
    }
    ::CloseHandle(h);
    return disks;
}

} // namespace

std::string CanonicalPath(const std::string& path) {
    const std::string full = AbsolutePath(path.empty() ? std::string(".") : path);
    std::string head = full;
    std::string real;
    while ((real = ResolvedPath(head)).empty()) {
        std::string up = PathDir(head);
        if (up.empty() || up == head)
            return {};
        head = std::move(up);
    }
    std::string tail = full.substr(head.size());
    if (!tail.empty() && tail.front() == '\\' && !real.empty() && real.back() == '\\')
        tail.erase(0, 1);
    return real + tail;
}

std::string CanonicalPathCache::Resolve(const std::string& path) {
    const std::string dir = PathDir(path);
    if (dir.empty() || dir == path)
        return CanonicalPath(path);
    auto it = dirs_.find(dir);
    if (it == dirs_.end())
        it = dirs_.emplace(dir, CanonicalPath(dir)).first;
    if (it->second.empty())
        return {};
    return JoinPath(it->second.back() == '\\' ? it->second.substr(0, it->second.size() - 1) : it->second,
                    PathName(path));
}

MountTable MountTable::Read() {
    // The drives: each letter's root is a mount point, with its file system's name.
    MountTable t;
    wchar_t drives[512] = {};
    const DWORD n = ::GetLogicalDriveStringsW(511, drives);
    for (const wchar_t* d = drives; n > 0 && *d; d += wcslen(d) + 1) {
        MountEntry e;
        e.MountPoint = detail::NarrowToUtf8(d);
        wchar_t fs[MAX_PATH + 1] = {};
        if (::GetVolumeInformationW(d, nullptr, 0, nullptr, nullptr, nullptr, fs, MAX_PATH + 1))
            e.FsType = detail::NarrowToUtf8(fs);
        wchar_t volume[MAX_PATH + 1] = {};
        if (::GetVolumeNameForVolumeMountPointW(d, volume, MAX_PATH + 1))
            e.Source = detail::NarrowToUtf8(volume);
        t.entries_.push_back(std::move(e));
    }
    return t;
}

std::string MountPointOf(const std::string& path) {
    return detail::NarrowToUtf8(VolumeRoot(path));
}

int64_t FreeSpace(const std::string& path) {
    const std::string dir = detail::ExistingFolderOf(path);
    ULARGE_INTEGER available{};
    if (dir.empty() || !::GetDiskFreeSpaceExW(detail::LongPath(dir).c_str(), &available, nullptr, nullptr))
        return 0;
    return static_cast<int64_t>(available.QuadPart);
}

int32_t ClusterSize(const std::string& path) {
    const std::wstring root = VolumeRoot(path);
    DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, clusters = 0;
    if (root.empty() ||
        !::GetDiskFreeSpaceW(root.c_str(), &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters))
        return 0;
    return static_cast<int32_t>(sectorsPerCluster * bytesPerSector);
}

bool IsNetworkPath(const std::string& path) {
    const std::string full = AbsolutePath(path);
    if (full.rfind("\\\\", 0) == 0)
        return true;
    const std::wstring root = VolumeRoot(path);
    return !root.empty() && (root.rfind(L"\\\\", 0) == 0 || ::GetDriveTypeW(root.c_str()) == DRIVE_REMOTE);
}

bool NamesFoldCase(const std::string&) {
    // Windows matches names without regard to letter case, on every file system it mounts.
    return true;
}

std::vector<std::string> WholeDisksOf(unsigned, unsigned, const std::string&) {
    // Device numbers are a Linux notion; Windows names disks by their volume's extents (SameDisk).
    return {};
}

bool DiskSpins(const std::string& path, const std::string&) {
    const std::set<DWORD> disks = DisksOfVolume(VolumeRoot(path));
    if (disks.empty())
        return false;
    for (DWORD d : disks) {
        // A disk that makes the heads seek is a spinning one; solid-state disks say they incur no such cost.
        const std::wstring device = L"\\\\.\\PhysicalDrive" + std::to_wstring(d);
        HANDLE h = ::CreateFileW(device.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return false;
        STORAGE_PROPERTY_QUERY query{};
        query.PropertyId = StorageDeviceSeekPenaltyProperty;
        query.QueryType = PropertyStandardQuery;
        DEVICE_SEEK_PENALTY_DESCRIPTOR seek{};
        DWORD got = 0;
        const bool told = ::DeviceIoControl(h, IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof query, &seek,
                                            sizeof seek, &got, nullptr) != 0 &&
                          got >= sizeof seek;
        ::CloseHandle(h);
        if (!told || !seek.IncursSeekPenalty)
            return false;
    }
    return true;
}

int SameDisk(const std::string& a, const std::string& b, const std::string&) {
    const std::set<DWORD> da = DisksOfVolume(VolumeRoot(a));
    const std::set<DWORD> db = DisksOfVolume(VolumeRoot(b));
    if (da.empty() || db.empty())
        return 0;
    for (DWORD d : da)
        if (db.count(d) != 0)
            return 1;
    return 2;
}

} // namespace platform
