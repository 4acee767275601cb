#pragma once

// Every command that changes a map file reads its row again, so the row shows what is now on disk.

#include "operations/MapList.h"

namespace velmora {

/// Reads the row's map file again into its texts and item data (LoadMapItem) and sets the check mark to the
/// map's correctness, whatever the user had marked. A failure is LoadMapItem's error: the row then keeps
/// what was set before the fault, is unmarked, and LoadError holds the reason.
platform::Result<void> ReloadRow(TMapRow& row);

} // namespace velmora
