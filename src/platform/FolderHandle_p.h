#pragma once

// The walk beneath a folder's descriptor that every POSIX routine reaching a file through a folder uses.
// Private to the POSIX platform files.

#include <string_view>
#include <sys/types.h>

namespace platform::detail {

/// Opens relative beneath the folder dirfd with flags (O_CLOEXEC added): "..", an absolute name or a link
/// that would leave the folder fails with EXDEV; with followLinks false any link fails (ELOOP). An empty
/// relative opens the folder itself. The new descriptor, or -1 with errno set.
int OpenBeneath(int dirfd, std::string_view relative, int flags, mode_t mode, bool followLinks);

} // namespace platform::detail

namespace platform::detail {

/// Renames from (in fromDir) to to (in toDir); without replace an existing name fails with EEXIST, also on
/// file systems without an exclusive rename (a hard link then stands in for it). 0, or -1 with errno set.
int RenameAt(int fromDir, const char* from, int toDir, const char* to, bool replace);

} // namespace platform::detail
