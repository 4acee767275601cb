#include "platform/Disks.h"

#include "platform/Files.h"
#include "platform/Names.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace platform {
namespace {

// Whether path is the mount point or lies below it. Names are matched as the system's file systems match
// them, without regard to letter case on Windows; a root mount point ("/", "C:\\") ends in its separator.
bool IsUnder(std::string_view path, std::string_view mountPoint) {
    if (mountPoint.empty() || path.size() < mountPoint.size())
        return false;
    const std::string_view head = path.substr(0, mountPoint.size());
    if (FileNamesHeedCase ? head != mountPoint : !AsciiEqual(head, mountPoint))
        return false;
    return path.size() == mountPoint.size() || IsPathSeparator(mountPoint.back()) ||
           IsPathSeparator(path[mountPoint.size()]);
}

} // namespace

const MountEntry* MountTable::Find(const std::string& canonicalPath) const {
    const MountEntry* best = nullptr;
    for (const auto& e : entries_) {
        if (IsUnder(canonicalPath, e.MountPoint) && (!best || e.MountPoint.size() >= best->MountPoint.size()))
            best = &e;
    }
    return best;
}

bool IsNetworkFsType(const std::string& fsType) {
    constexpr std::array<std::string_view, 18> kNetwork = {
        "nfs",   "nfs4",  "cifs", "smb3",      "smbfs",       "fuse.sshfs",
        "sshfs", "9p",    "ceph", "fuse.ceph", "glusterfs",   "fuse.glusterfs",
        "afs",   "ncpfs", "coda", "davfs",     "fuse.davfs2", "lustre"};
    return std::find(kNetwork.begin(), kNetwork.end(), fsType) != kNetwork.end();
}

} // namespace platform
