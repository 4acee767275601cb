#pragma once

// The process's file-creation mask. Private to the POSIX platform files.

#include <sys/types.h>

namespace platform::detail {

/// The umask, read without changing it where the system allows that.
mode_t CurrentUmask();

} // namespace platform::detail
