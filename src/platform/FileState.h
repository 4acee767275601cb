#pragma once

// A regular file taken whole, so that it can be given back exactly: its bytes and what else makes it what
// it is (permission bits, owner, group, access and modification times, extended attributes and with them
// its ACL). Windows files keep their modification time here; their other attributes stay as they are.

#include "platform/FolderHandle.h"
#include "platform/RawFile.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct TExtendedAttribute {
    std::string Name;
    std::string Value;
    friend bool operator==(const TExtendedAttribute&, const TExtendedAttribute&) = default;
};

struct TFileAttributes {
    uint32_t Mode = 0; // permission bits, setuid, setgid and sticky
    uint32_t Owner = 0;
    uint32_t Group = 0;
    FileTime Accessed;
    FileTime Modified;
    std::vector<TExtendedAttribute> Extended;
};

/// Reads the regular file name in folder, never through a link: its bytes, its stamp and its attributes,
/// all from one open handle, so that they describe one and the same file. A file of bytesBelow bytes or
/// more leaves bytes empty (one too large to hold is copied whole instead; stamp tells its size).
Result<void> ReadFileState(const TFolder& folder, std::string_view name, std::string& bytes,
                           TFileStamp& stamp, TFileAttributes& attributes, int64_t bytesBelow = INT64_MAX);

/// Gives the regular file name in folder (never through a link) the attributes: its extended attributes
/// become exactly those given (the ACL written last), then its owner and group, its permission bits and
/// last its times, since each of the others changes the file. An owner the process may not give fails
/// with EPERM when it differs from the file's; the rest is still given.
Result<void> RestoreAttributes(const TFolder& folder, std::string_view name,
                               const TFileAttributes& attributes);

} // namespace platform
