#pragma once

// The map list as the commands see it: rows in list order, each owning its item data.
// The window's list view is a view over these rows; velmora-cli builds the same list without a window.

#include "mapfiles/MapItem.h"
#include "platform/BulkMemory.h"

#include <memory>
#include <vector>

namespace velmora {

struct TMapRow {
    mapfiles::TMapTexts Texts; // the caption (text 0) and the thirteen sub-texts
    mapfiles::TItemData Data;  // owned by the row, lives exactly as long as it
    bool Checked = false;      // the check mark: marked rows are the ones commands act on
    std::string LoadError;     // why the map file could not be read when it was last read; empty when it was

    // A list holds rows by the hundred thousand: they come from bulk memory, as their lines do.
    static void* operator new(std::size_t size) { return platform::BulkAllocate(size); }
    static void operator delete(void* row, std::size_t size) noexcept { platform::BulkRelease(row, size); }
};

using TMapRows = std::vector<std::unique_ptr<TMapRow>>;

} // namespace velmora
