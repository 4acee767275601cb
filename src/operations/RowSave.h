#pragma once

// Saving a row's edited lines over its own map file.

#include "operations/MapList.h"

#include <functional>

namespace velmora {

/// Writes the row's lines over its map file in place, keeping what the file was (mode, owner, group,
/// hard links), and only while it is still the file that was read; the row then holds the stamp of what
/// it wrote. Throws MapFileError (TMapChanged when someone else changed the file since it was read).
void SaveRow(TMapRow& row);

/// Runs edit on the row; edit changes the lines and saves them with SaveRow, returning whether it did.
/// When the file was changed by someone else since it was read, the row is read again and the edit made
/// once more on what the file holds now. A file that changes again in between is left alone and the
/// error raised.
bool EditWithReread(TMapRow& row, const std::function<bool(TMapRow&)>& edit);

} // namespace velmora
