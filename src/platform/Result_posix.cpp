#include "platform/Result.h"

#include <cstring>

namespace platform {
namespace {

// strerror_r comes in two forms; this overload set takes whichever the C library declares.
[[maybe_unused]] const char* PickErrorText(int result, const char* buf) {
    return result == 0 ? buf : nullptr;
}
[[maybe_unused]] const char* PickErrorText(const char* result, const char*) {
    return result;
}

} // namespace

std::string SystemErrorText(int code) {
    char buf[256] = {};
    const char* text = PickErrorText(::strerror_r(code, buf, sizeof buf), buf);
    if (!text || !*text)
        return "Unknown error " + std::to_string(code);
    return text;
}

} // namespace platform
