#pragma once

// What a copy keeps of its source besides the bytes, as cp -a keeps it: permission bits, owner and group,
// extended attributes and the ACL. The last-write time is set by whoever writes the copy, with its data.

#include "platform/RawFile.h"

#include <string>
#include <vector>

namespace platform {

/// Gives the file open at to the attributes of the source: its permission bits (setuid and setgid only
/// where its owner, or its group, is kept), its owner and group where the process may give them (as root),
/// every extended attribute and its ACL. What the destination's file system cannot take (no extended
/// attributes there, an owner it refuses) is no failure: each is a text in warnings ("cannot keep its owner
/// and group: Operation not permitted"), and the copy keeps what it could. A source that can no longer be
/// opened is a warning too. On Windows, whose files have no such bits, nothing is done.
void KeepAttributes(const std::string& source, FileHandle to, std::vector<std::string>& warnings);

} // namespace platform
