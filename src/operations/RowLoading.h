#pragma once

// Filling the list from many map files at once. Reading a file and testing for its image is mostly
// waiting on the system, so the files are read on every core, and the list is then put together in
// the order of the files, exactly as reading them one after the other would leave it.

#include "operations/MapList.h"

#include <string>
#include <vector>

namespace velmora {

/// One file to read: into an existing row of the list, or into a new row added at the end.
struct TRowLoad {
    TMapRow* Existing = nullptr; // the row to read again; null for a new row
    std::string MapFile;         // the file of a new row
};

/// Reads every load as ReloadRow does and puts the outcome into the list in the loads' order: an
/// existing row takes what was read, a new row is appended to rows. When a file fails, its row goes
/// into the list as ReloadRow leaves it, the loads after it change nothing, and its error is thrown.
void LoadRows(TMapRows& rows, const std::vector<TRowLoad>& loads);

} // namespace velmora
