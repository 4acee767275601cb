#include "operations/NotLoadedRows.h"

#include "operations/RowReload.h"
#include "platform/FolderHandle.h"

#include <map>

namespace velmora {

std::string NotLoadedReason(const TMapRow& row) {
    if (!row.LoadError.empty())
        return row.LoadError;
    // A row put in the list but never read has no flag, and no stamp either.
    if (RowNeverRead(row))
        return "the map file was not read";
    return {};
}

void SkipRowsNotLoaded(TMapRows& rows, ICommandHost& host) {
    std::map<platform::TFileId, const std::string*> first; // each file's first marked row
    for (auto& row : rows) {
        if (!row->Checked)
            continue;
        const std::string reason = NotLoadedReason(*row);
        if (!reason.empty()) {
            row->Checked = false;
            host.Log(row->Data.MapFileName + " - not loaded, skipped: " + reason);
            host.Failed(row->Data.MapFileName, "not loaded, skipped: " + reason);
            continue;
        }
        const platform::TFileStamp& stamp = row->Data.Stamp;
        if (!stamp.Valid())
            continue;
        const auto [seen, isNew] =
            first.try_emplace(platform::TFileId{stamp.Device, stamp.Inode}, &row->Data.MapFileName);
        if (isNew)
            continue;
        row->Checked = false;
        host.Log(row->Data.MapFileName + " - the same file as " + *seen->second + ", skipped");
    }
}

} // namespace velmora
