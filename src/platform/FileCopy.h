#pragma once

// The platform's ordinary copy of one file: the bytes, the permission bits and the last-write time,
// as the system's own file copy gives them. Used where copying needs no planning of its own: the
// small files of a copy task and the copy of images when the copy engine is off.

#include "platform/ContentHash.h"
#include "platform/Files.h"
#include "platform/FolderHandle.h"
#include "platform/KeepAttributes.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

/// Called after each piece with the bytes of this file copied so far; returning false stops the copy.
using CopyProgress = std::function<bool(int64_t copied)>;

/// Called with the path of a finished copy's temporary file before it is renamed over its destination;
/// an error fails the copy, which is then removed and leaves the destination as it was.
using CopyCheck = std::function<Result<void>(const std::string& tempPath)>;

/// What a copy engine asks of a copy into place beyond the bytes.
struct TCopyExtras {
    /// Asked about the complete copy before it replaces its destination.
    CopyCheck Check;
    /// When set, the copy keeps every attribute KeepAttributes keeps (owner, group, extended attributes,
    /// the ACL, the mode by its rule) instead of the permission bits alone, and what it could not keep is
    /// told here.
    std::vector<std::string>* AttributeWarnings = nullptr;
    /// With AttributeWarnings: which of them are kept. Holes of a sparse source are punched into the copy
    /// once it is written.
    TKeptAttributes Keep;
    /// When set, receives the hash of the source's bytes as they were copied (the copy then reads and
    /// writes them itself instead of leaving them to the kernel), for the check to compare the copy with.
    TContentHash* SourceHash = nullptr;
};

/// Copies source to dest, replacing a file already there; the folder of dest must exist. The kernel
/// moves the bytes where it can (copy_file_range), plain reads and writes are the fallback. The copy gets
/// the source's permission bits and last-write time.
/// A copy that fails or is stopped through progress removes what it wrote of dest, so that no
/// half-written file is left under the name; a stop is reported as ECANCELED.
Result<void> CopyFileKeepingTime(const std::string& source, const std::string& dest,
                                 const CopyProgress& progress = {});

/// Copies source to dest as CopyFileKeepingTime does, but into a temporary file beside dest that is
/// renamed over dest only once complete: a copy that fails, is stopped through progress (ECANCELED) or
/// is killed leaves dest as it was, and a link at dest is replaced, never written through. The copy
/// keeps the source's permission bits and last-write time. With expectedSize of 0 or more, a source
/// that no longer holds exactly that many bytes (it shrank or grew since it was measured) fails the
/// copy with error code 0 and a text naming both sizes (SizeChangeText), because the copy would not be
/// the file that was planned. With durable, the file and its folder are flushed before the call
/// returns; without, the caller flushes them later (a flusher that flushes a whole task at once).
/// extras, when given, ask more of the copy (TCopyExtras).
Result<void> CopyFileIntoPlace(const std::string& source, const std::string& dest, int64_t expectedSize = -1,
                               const CopyProgress& progress = {}, bool durable = false,
                               const TCopyExtras& extras = {});

/// The same for the file name in folder from, copied to toName in folder to, both reached through their
/// handles. The source is read from the file it was opened as, a regular file beneath from: with
/// followLinks a link that stays beneath from is followed, without it any link is refused (ELOOP).
Result<void> CopyFileIntoPlace(const TFolder& from, std::string_view name, bool followLinks,
                               const TFolder& to, std::string_view toName, int64_t expectedSize = -1,
                               const CopyProgress& progress = {}, bool durable = false);

} // namespace platform
