#pragma once

// Paths as a calibration file's lines hold them. The map viewer reads a map's texts in the system's ANSI
// code page (1251 on a Russian system), while the program holds the paths it finds as UTF-8: an image
// line written from such a path is put in the encoding of the map it belongs to, one encoding per line.

#include "platform/Result.h"

#include <string>
#include <string_view>

namespace platform {

enum class TTextEncoding {
    Utf8,     // texts beyond ASCII written in UTF-8
    CodePage, // the system's ANSI code page, as the map viewer writes and reads them
};

/// The encoding of a map's texts (all its bytes): UTF-8 when they hold UTF-8 beyond ASCII and nothing
/// else beyond it; the code page otherwise, also for texts of ASCII alone.
TTextEncoding EncodingOfTexts(std::string_view bytes);

/// The path written in encoding. On Windows each name of the path is read as the file routines read it
/// (UTF-8 when valid, else the code page) and written anew, so that a folder found by a listing and a
/// file name from a map file make one line of one encoding; a name that the encoding cannot hold is an
/// error (EILSEQ) naming it, never a half-converted line. Elsewhere names are the bytes on the disk and
/// the path is written as it is.
Result<std::string> PathInEncoding(std::string_view path, TTextEncoding encoding);

/// A text that holds paths, made readable for a log or a console: on Windows each name in the ANSI code
/// page's bytes (an image name from a map file) is written in UTF-8 like the rest; elsewhere the text as
/// it is, its names being the bytes on the disk.
std::string ReadableText(std::string_view text);

} // namespace platform
