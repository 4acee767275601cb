#pragma once

#include <cstdint>

namespace platform {

/// Milliseconds of a steady clock: for measuring elapsed time, never goes back.
int64_t TickCountMs();

} // namespace platform
