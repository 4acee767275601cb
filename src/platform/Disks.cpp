#include "platform/Disks.h"

#include <algorithm>
#include <array>

namespace platform {

bool IsNetworkFsType(const std::string& fsType) {
    static const std::array<const char*, 18> kNetwork = {
        "nfs",   "nfs4",  "cifs", "smb3",      "smbfs",       "fuse.sshfs",
        "sshfs", "9p",    "ceph", "fuse.ceph", "glusterfs",   "fuse.glusterfs",
        "afs",   "ncpfs", "coda", "davfs",     "fuse.davfs2", "lustre"};
    return std::find(kNetwork.begin(), kNetwork.end(), fsType) != kNetwork.end();
}

} // namespace platform
