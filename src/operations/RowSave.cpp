#include "operations/RowSave.h"

#include "mapfiles/MapSave.h"
#include "operations/RowReload.h"
#include "platform/FileSave.h"

namespace velmora {

platform::Result<void> SaveRow(TMapRow& row) {
    if (auto saved = mapfiles::SaveMapInPlace(row.Data.Lines, row.Data.MapFileName, row.Data.Stamp); !saved)
        return saved;
    // A stamp that cannot be taken now is empty, and the next save of the row then checks nothing.
    (void)platform::GetFileStamp(row.Data.MapFileName, row.Data.Stamp);
    return {};
}

platform::Result<bool> EditWithReread(TMapRow& row, const TRowEdit& edit) {
    platform::Result<bool> edited = edit(row);
    if (edited || edited.code() != platform::FileChangedError)
        return edited;
    if (auto reread = ReloadRow(row); !reread)
        return reread.error();
    return edit(row);
}

} // namespace velmora
