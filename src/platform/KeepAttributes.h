#pragma once

// What a copy keeps of its source besides the bytes, as cp -a keeps it: permission bits, owner and group,
// extended attributes and the ACL. The last-write time is set by whoever writes the copy, with its data.

#include "platform/RawFile.h"

#include <string>
#include <vector>

namespace platform {

/// Which of its source's attributes a copy takes besides the bytes; each part can be turned off, as cp's
/// --no-preserve does. Mode and Owner, ExtendedAttributes and Times are kept here and by the writers;
/// HardLinks and Holes by whoever plans the copy and writes its bytes.
struct TKeptAttributes {
    bool Mode = true;               // permission bits and the access ACL, which holds permissions too
    bool Owner = true;              // owner and group
    bool Times = true;              // the last-write time
    bool ExtendedAttributes = true; // every extended attribute but the ACL
    bool HardLinks = true;          // files of the set that are one file are copied as one, and linked
    bool Holes = true;              // a sparse source gives a sparse copy

    friend bool operator==(const TKeptAttributes&, const TKeptAttributes&) = default;

    /// Nothing kept but the bytes.
    static TKeptAttributes None() { return {false, false, false, false, false, false}; }
};

/// Gives the file open at to the attributes of the source: its permission bits (setuid and setgid only
/// where its owner, or its group, is kept), its owner and group where the process may give them (as root),
/// every extended attribute and its ACL. What the destination's file system cannot take (no extended
/// attributes there, an owner it refuses) is no failure: each is a text in warnings ("cannot keep its owner
/// and group: Operation not permitted"), and the copy keeps what it could. A source that can no longer be
/// opened is a warning too. On Windows, whose files have no such bits, nothing is done.
/// keep turns parts off: without Mode the copy gets the permissions of a new file (0666 less the umask)
/// and no ACL of its source; without Owner it stays the copying user's.
void KeepAttributes(const std::string& source, FileHandle to, std::vector<std::string>& warnings,
                    const TKeptAttributes& keep = {});

} // namespace platform
