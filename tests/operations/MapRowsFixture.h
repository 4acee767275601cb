#pragma once

// Map files for command tests: fixture calibration files with chosen lines swapped, loaded into list rows.

#include "operations/MapBytes.h"
#include "operations/MapList.h"
#include "operations/RowReload.h"
#include "support/TempDir.h"

#include <memory>
#include <string>
#include <vector>

namespace testsupport {

/// Appends a row for the map file, read as a scan reads it, then marked or not as the test wants.
inline velmora::TMapRow& AddRow(velmora::TMapRows& rows, const std::string& mapFile, bool marked = true) {
    auto row = std::make_unique<velmora::TMapRow>();
    row->Data.MapFileName = mapFile;
    (void)velmora::ReloadRow(*row); // a row that fails keeps what was read, as in the list
    row->Checked = marked;
    rows.push_back(std::move(row));
    return *rows.back();
}

} // namespace testsupport
