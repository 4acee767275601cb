#pragma once

// A POSIX ACL written by hand, as the tests put it on a file without the acl tools. Linux only.

#include <cstdint>
#include <initializer_list>
#include <linux/posix_acl.h>
#include <linux/posix_acl_xattr.h>
#include <string>

namespace testsupport {

struct TAclEntry {
    uint16_t Tag;
    uint16_t Perm;
    uint32_t Id = static_cast<uint32_t>(ACL_UNDEFINED_ID);
};

/// An ACL as the kernel takes it in system.posix_acl_*: little-endian, entries ordered by tag and id.
inline std::string AclBytes(std::initializer_list<TAclEntry> entries) {
    std::string bytes;
    const auto put = [&bytes](uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
    };
    put(POSIX_ACL_XATTR_VERSION, sizeof(uint32_t));
    for (const TAclEntry& e : entries) {
        put(e.Tag, sizeof e.Tag);
        put(e.Perm, sizeof e.Perm);
        put(e.Id, sizeof e.Id);
    }
    return bytes;
}

} // namespace testsupport
