#pragma once

// Facts about the disks and file systems that hold paths: free space, cluster size, the mount that
// holds a path, whether it is a network file system, and whether two paths lie on one physical disk.
// A path that does not exist yet (a destination folder still to be made) is answered for its nearest
// existing parent.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform {

/// The absolute form of a path with every link of its nearest existing parent resolved; the part
/// that does not exist yet is appended unchanged. Empty when not even "/" can be resolved.
std::string CanonicalPath(const std::string& path);

/// CanonicalPath for many files of few folders: each folder is resolved once. A file that is itself
/// a link is resolved whole. The answers assume the folders do not change while the cache lives.
class CanonicalPathCache {
public:
    std::string Resolve(const std::string& path);

private:
    std::unordered_map<std::string, std::string> dirs_;
};

/// One line of the system's mount table.
struct MountEntry {
    std::string MountPoint;
    std::string FsType; // "ext4", "tmpfs", "nfs4", "fuse.sshfs", ...
    std::string Source; // "/dev/vda1", "server:/export", ...
    unsigned Major = 0;
    unsigned Minor = 0;
};

/// The mounts of this process's view, read once, for answering many paths in a row.
class MountTable {
public:
    static MountTable Read();
    /// The mount that holds a canonical path: the longest mount point that is a prefix of it, the one
    /// mounted last when one point is mounted over. nullptr when the table is empty.
    const MountEntry* Find(const std::string& canonicalPath) const;
    const std::vector<MountEntry>& Entries() const { return entries_; }

private:
    std::vector<MountEntry> entries_;
};

/// The mount point of the file system that holds path; empty when it cannot be found.
std::string MountPointOf(const std::string& path);

/// Bytes available to this user on the file system of path; 0 when the query fails.
int64_t FreeSpace(const std::string& path);

/// The file system's allocation unit in bytes; 0 when the query fails.
int32_t ClusterSize(const std::string& path);

/// Whether the file system type is a network one (NFS, SMB/CIFS, sshfs, 9p, Ceph, ...).
bool IsNetworkFsType(const std::string& fsType);

/// Whether path lies on a network file system.
bool IsNetworkPath(const std::string& path);

/// Whether names in the folder of path (or its nearest existing parent) are matched without regard to
/// letter case: on FAT, exFAT and NTFS, and in an ext4 or f2fs folder made case-insensitive
/// (FS_CASEFOLD_FL). There "a.bin" and "A.BIN" are one file; everywhere else they are two.
bool NamesFoldCase(const std::string& path);

/// The whole disks under a block device: a partition gives its disk; device-mapper and md devices the
/// disks below them; a loop device the disks that hold its backing file. Empty when any part of the
/// chain cannot be traced (a device without a block-device entry, a deleted backing file).
/// sysRoot is where sysfs is mounted.
std::vector<std::string> WholeDisksOf(unsigned major, unsigned minor, const std::string& sysRoot = "/sys");

/// 1 when the file systems of a and b lie on one physical disk (or share one), 2 when they lie on
/// different disks, 0 when that cannot be told (memory or network file systems, unknown devices).
int SameDisk(const std::string& a, const std::string& b, const std::string& sysRoot = "/sys");

/// Whether every disk under the file system of path is known to be a spinning one: it says it is
/// rotational and is a real drive, not a virtual machine's disk (virtio, Xen, Hyper-V), which says so
/// whatever lies behind it. False when the disks cannot be traced.
bool DiskSpins(const std::string& path, const std::string& sysRoot = "/sys");

} // namespace platform
