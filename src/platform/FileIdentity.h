#pragma once

// What tells one state of a file from another without reading it: the file (device and inode), its size
// and its modification and change times in nanoseconds. Any write changes the change time, even one that
// keeps the size and sets the modification time back.

#include "platform/Result.h"

#include <cstdint>
#include <string>

namespace platform {

struct TFileIdentity {
    uint64_t Device = 0;
    uint64_t Inode = 0;
    int64_t Size = 0;
    int64_t MtimeNs = 0; // modification time, nanoseconds since 1970
    int64_t CtimeNs = 0; // change time (of the content or the attributes), nanoseconds since 1970

    friend bool operator==(const TFileIdentity&, const TFileIdentity&) = default;
};

/// The identity of the file a path names (links followed, as a read follows them).
Result<void> GetFileIdentity(const std::string& path, TFileIdentity& identity);

/// The wall clock in nanoseconds since 1970, the clock file times are taken from.
int64_t WallClockNs();

} // namespace platform
