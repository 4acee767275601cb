#pragma once

// What the platform files that reach files through a folder share: the names of a relative path and, on
// POSIX systems, the walk beneath a folder's descriptor. Private to the platform files.

#include "platform/FolderHandle.h"

#include <string_view>
#include <vector>
#ifndef _WIN32
#include <sys/types.h>
#endif

namespace platform::detail {

/// The names of a relative path in order, empty names and "." left out; ".." stays, for the walk to refuse.
std::vector<std::string_view> RelativeNames(std::string_view relative);

#ifndef _WIN32

/// What a stat's mode says the entry is.
TEntryKind KindOfMode(mode_t mode);

/// Opens relative beneath the folder dirfd with flags (O_CLOEXEC added): "..", an absolute name or a link
/// that would leave the folder fails with EXDEV; with followLinks false any link fails (ELOOP). An empty
/// relative opens the folder itself. The new descriptor, or -1 with errno set.
int OpenBeneath(int dirfd, std::string_view relative, int flags, mode_t mode, bool followLinks);

/// Renames from (in fromDir) to to (in toDir); without replace an existing name fails with EEXIST, also on
/// file systems without an exclusive rename (a hard link then stands in for it). 0, or -1 with errno set.
int RenameAt(int fromDir, const char* from, int toDir, const char* to, bool replace);
#endif

} // namespace platform::detail
