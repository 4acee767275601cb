#include "operations/RowSave.h"

#include "mapfiles/MapSave.h"
#include "operations/RowReload.h"

namespace velmora {

void SaveRow(TMapRow& row) {
    mapfiles::SaveMapInPlace(row.Data.Lines, row.Data.MapFileName, row.Data.Stamp);
    platform::GetFileStamp(row.Data.MapFileName, row.Data.Stamp);
}

bool EditWithReread(TMapRow& row, const std::function<bool(TMapRow&)>& edit) {
    try {
        return edit(row);
    } catch (const mapfiles::TMapChanged&) {
        ReloadRow(row);
        return edit(row);
    }
}

} // namespace velmora
