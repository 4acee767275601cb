#include "platform/LineText.h"

namespace platform {

Result<std::string> PathInEncoding(std::string_view path, TTextEncoding) {
    return std::string(path);
}

} // namespace platform
