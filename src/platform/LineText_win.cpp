/*
 * Both functions widen the bytes to UTF-16 and narrow that, so names in mixed encodings leave in
 * one.
 */
#include "platform/LineText.h"

#include "platform/WinPaths_p.h"

#include <cerrno>

namespace platform {

Result<std::string> PathInEncoding(std::string_view path, TTextEncoding encoding) {
    const std::wstring wide = detail::WidenBytes(path);
    // An empty path leaves here because WideCharToMultiByte fails on length 0, which would read as
    // an error below.
    if (encoding == TTextEncoding::Utf8 || wide.empty() || ::GetACP() == CP_UTF8)
        return detail::NarrowToUtf8(wide);
    const int size = static_cast<int>(wide.size());
    BOOL lost = FALSE;
    // Without WC_NO_BEST_FIT_CHARS a lookalike letter could be substituted and lost stay FALSE,
    // giving a path to another name.
    const int n =
        ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), size, nullptr, 0, nullptr, &lost);
    std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), size, out.data(), n, nullptr, &lost);
    if (n <= 0 || lost)
        return Error{EILSEQ, std::string(path),
                     "holds a character that code page " + std::to_string(::GetACP()) +
                         " of the map viewer cannot write"};
    return out;
}

std::string ReadableText(std::string_view text) {
    return detail::NarrowToUtf8(detail::WidenBytes(text));
}

} // namespace platform
