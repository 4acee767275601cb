#pragma once

#include "mapfiles/MapItem.h"

#include <string>

namespace mapfiles {

/// The bytes of a file made of these lines: every line followed by CR LF, the last one included.
std::string JoinMapLines(const TLines& lines);

/// Writes the lines to path (the map file itself or a new one), replacing any file there, through
/// a temporary file and a rename so that a failure never leaves a half-written map. Keeps the
/// old file's permissions. Throws MapFileError naming the path when it cannot be written.
void SaveMapLines(const TLines& lines, const std::string& path);

} // namespace mapfiles
