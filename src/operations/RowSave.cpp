#include "operations/RowSave.h"

#include "mapfiles/MapSave.h"
#include "operations/RowReload.h"

namespace velmora {

void SaveRow(TMapRow& row) {
    mapfiles::ThrowIfFailed(mapfiles::SaveMapInPlace(row.Data.Lines, row.Data.MapFileName, row.Data.Stamp));
    // A stamp that cannot be taken now is empty, and the next save of the row then checks nothing.
    (void)platform::GetFileStamp(row.Data.MapFileName, row.Data.Stamp);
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
