#pragma once

// The attributes a copy keeps, from a source already open and looked at. Private to the POSIX platform
// files.

#include "platform/KeepAttributes.h"

#include <string>
#include <sys/stat.h>
#include <vector>

namespace platform::detail {

/// KeepAttributes for the source open at fromFd, whose facts are from.
void KeepAttributes(int fromFd, const struct stat& from, int toFd, std::vector<std::string>& warnings,
                    const TKeptAttributes& keep = {});

} // namespace platform::detail
