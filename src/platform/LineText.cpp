#include "platform/LineText.h"

namespace platform {

TTextEncoding EncodingOfTexts(std::string_view bytes) {
    bool beyondAscii = false;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        // The length of a well-formed UTF-8 sequence from its first byte; overlong and surrogate forms are
        // rare enough in map files not to be told from the code page.
        const std::size_t length = (c & 0xE0U) == 0xC0U   ? 2
                                   : (c & 0xF0U) == 0xE0U ? 3
                                   : (c & 0xF8U) == 0xF0U ? 4
                                                          : 0;
        if (length == 0 || c < 0xC2 || i + length > bytes.size())
            return TTextEncoding::CodePage;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0U) != 0x80U)
                return TTextEncoding::CodePage;
        beyondAscii = true;
        i += length;
    }
    return beyondAscii ? TTextEncoding::Utf8 : TTextEncoding::CodePage;
}

} // namespace platform
