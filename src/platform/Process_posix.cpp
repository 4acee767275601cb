/*
 * Widens the pid to the 64-bit type shared by all platforms.
 */
#include "platform/Process.h"

#include <unistd.h>

namespace platform {

int64_t CurrentProcessId() {
    return static_cast<int64_t>(::getpid());
}

} // namespace platform
