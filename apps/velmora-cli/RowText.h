#pragma once

// How the commands that print map rows write them: one line per map, its texts tab-separated.

#include "mapfiles/MapItem.h"

#include <string>

namespace velmora::cli {

/// Appends a text with its control characters escaped as "ls -b" does, so that a name holding a line
/// break or a tab cannot split a row or a column. Other bytes, the backslashes of Windows image paths
/// included, are written as they are.
void AppendEscaped(std::string& out, const std::string& text);

/// Appends the fourteen column captions, tab-separated, and a line break.
void AppendHeaderLine(std::string& out);

/// Appends a row's fourteen texts, escaped and tab-separated, and a line break.
void AppendRowLine(std::string& out, const mapfiles::TMapTexts& texts);

} // namespace velmora::cli
