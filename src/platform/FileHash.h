#pragma once

// A fast hash of a file's whole content, read past the system cache where the file system allows it,
// so that a copy just written is checked as the disk holds it, not as the cache remembers it.

#include "platform/Files.h"

#include <cstdint>
#include <string>

namespace platform {

/// The 64-bit xxHash (XXH3) of the file's bytes.
Result<uint64_t> HashFileContent(const std::string& path);

} // namespace platform
