#include "operations/RowSave.h"

#include "mapfiles/MapSave.h"
#include "operations/RowReload.h"
#include "platform/FileSave.h"

namespace velmora {

platform::Result<void> SaveRow(TMapRow& row, TWriteGuard& guard) {
    const platform::Result<TFilePlace> place = guard.Place(row.Data.MapFileName);
    if (!place)
        return platform::Error{place.code(), row.Data.MapFileName,
                               "cannot be written: " + place.error().Text};
    const platform::TFolder& folder = *place.value().Folder;
    const std::string& name = place.value().Name;
    if (auto kept = guard.BeforeChange(place.value()); !kept)
        return kept;
    if (auto saved = mapfiles::SaveMapInPlace(row.Data.Lines, folder, name, row.Data.Stamp); !saved)
        return saved;
    guard.AfterChange(place.value());
    // A stamp that cannot be taken now is empty, and the next save of the row then checks nothing.
    platform::Result<platform::TFileStamp> stamp = folder.Stamp(name);
    row.Data.Stamp = stamp ? stamp.value() : platform::TFileStamp();
    return {};
}

void ExpectMarkedMaps(const TMapRows& rows, TWriteGuard& guard) {
    std::vector<std::string> paths;
    paths.reserve(rows.size());
    for (const auto& row : rows) {
        if (row->Checked)
            paths.push_back(row->Data.MapFileName);
    }
    guard.ExpectChanges(paths);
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
