#pragma once

// Saving a row's edited lines over its own map file.

#include "operations/MapList.h"
#include "operations/WriteGuard.h"

#include <functional>

namespace velmora {

/// Writes the row's lines over its map file in place, keeping what the file was (mode, owner, group,
/// hard links), and only while it is still the file that was read; the row then holds the stamp of what
/// it wrote. A file someone else changed since it was read fails with platform::FileChangedError. The file
/// is reached through guard, in a folder it has locked.
platform::Result<void> SaveRow(TMapRow& row, TWriteGuard& guard);

/// Refuses a row that does not hold its lines (TRowLines) before they are written anywhere.
platform::Result<void> RequireHeldLines(const TMapRow& row);

/// Tells the guard's journal that the marked rows' map files are about to change, in list order.
void ExpectMarkedMaps(const TMapRows& rows, TWriteGuard& guard);

/// An edit of a row: changes the lines and saves them with SaveRow; true when it did, false when the row
/// needed no change.
using TRowEdit = std::function<platform::Result<bool>(TMapRow&)>;

/// Runs edit on the row, its lines read again for it (TRowLines). When the file was changed by someone else
/// since it was read, the row is read again and the edit made once more on what the file holds now. A file
/// that changes again in between is left alone and the error returned.
platform::Result<bool> EditWithReread(TMapRow& row, const TRowEdit& edit);

} // namespace velmora
