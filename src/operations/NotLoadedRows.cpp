#include "operations/NotLoadedRows.h"

namespace velmora {

std::string NotLoadedReason(const TMapRow& row) {
    if (!row.LoadError.empty())
        return row.LoadError;
    // A row put in the list but never read has no flag, and no lines either.
    if (row.Data.Lines.empty())
        return "the map file was not read";
    return {};
}

void SkipRowsNotLoaded(TMapRows& rows, ICommandHost& host) {
    for (auto& row : rows) {
        if (!row->Checked)
            continue;
        const std::string reason = NotLoadedReason(*row);
        if (reason.empty())
            continue;
        row->Checked = false;
        host.Log(row->Data.MapFileName + " - not loaded, skipped: " + reason);
        host.Failed(row->Data.MapFileName, "not loaded, skipped: " + reason);
    }
}

} // namespace velmora
