#include "operations/RowSave.h"

#include "mapfiles/MapSave.h"
#include "operations/RowReload.h"
#include "platform/FileSave.h"

namespace velmora {

platform::Result<void> RequireHeldLines(const TMapRow& row) {
    // A row at rest holds no lines: saving it as it is would empty its map file.
    if (row.Data.Lines.empty())
        return platform::Error{0, row.Data.MapFileName, "the map's lines were not read; it is left as it is"};
    return {};
}

platform::Result<void> SaveRow(TMapRow& row, TWriteGuard& guard) {
    if (auto held = RequireHeldLines(row); !held)
        return held;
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

namespace {

// The edit on the row's lines, read again for it when the row does not hold them.
platform::Result<bool> EditLines(TMapRow& row, const TRowEdit& edit) {
    const TRowLines lines(row);
    if (!lines)
        return lines.error();
    return edit(row);
}

} // namespace

platform::Result<bool> EditWithReread(TMapRow& row, const TRowEdit& edit) {
    platform::Result<bool> edited = EditLines(row, edit);
    if (edited || edited.code() != platform::FileChangedError)
        return edited;
    if (auto reread = ReloadRow(row); !reread)
        return reread.error();
    return EditLines(row, edit);
}

} // namespace velmora
