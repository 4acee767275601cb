/*
 * Both functions give back the text's bytes unchanged, whatever encoding is asked for.
 */
#include "platform/LineText.h"

namespace platform {

Result<std::string> PathInEncoding(std::string_view path, TTextEncoding) {
    return std::string(path);
}

std::string ReadableText(std::string_view text) {
    return std::string(text);
}

} // namespace platform
