#pragma once

#include <cstdint>

namespace platform {

/// The running process's id, as the system's tools show it.
int64_t CurrentProcessId();

} // namespace platform
