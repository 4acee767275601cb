/*
 * Widens the unsigned 32-bit id to int64_t, so it stays positive.
 */
#include "platform/Process.h"

#include <windows.h>

namespace platform {

int64_t CurrentProcessId() {
    return static_cast<int64_t>(::GetCurrentProcessId());
}

} // namespace platform
