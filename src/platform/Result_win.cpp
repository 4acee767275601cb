#include "platform/Result.h"

#include <cstring>

namespace platform {

std::string SystemErrorText(int code) {
    char buf[256] = {};
    if (::strerror_s(buf, sizeof buf, code) != 0 || !*buf)
        return "Unknown error " + std::to_string(code);
    return buf;
}

} // namespace platform
