#include "operations/geo/CornerResave.h"

#include "geo/BorderCorners.h"
#include "operations/FieldEdits.h"
#include "operations/NotLoadedRows.h"
#include "operations/RowReload.h"
#include "operations/RowSave.h"
#include "operations/SaveBatch.h"
#include "operations/WriteGuard.h"
#include <vector>

namespace velmora {
namespace {

// The rows and the folders they lie in.
platform::Result<void> ResaveRows(const std::vector<TMapRow*>& rows, const std::vector<std::string>& dirs,
                                  ICommandHost& host, int maxFitPixels) {
    TWriteGuard guard(dirs, host);
    std::vector<std::string> paths;
    paths.reserve(rows.size());
    for (const TMapRow* row : rows)
        paths.push_back(row->Data.MapFileName);
    guard.ExpectChanges(paths);

    host.Log("Computing map corners without OziExplorer...");
    geo::TReferenceCache references;
    int proceeded = 0;
    TSaveBatch batch(guard, [&](TMapRow& row) -> platform::Result<void> {
        host.Log(row.Data.MapFileName + " - corners computed, saved"); // before a reread that may fail
        if (auto reread = ReloadRow(row); !reread)
            return reread;
        ++proceeded;
        return {};
    });
    for (TMapRow* row : rows) {
        const std::string path = row->Data.MapFileName;
        std::string reason;
        const platform::Result<bool> saved = EditWithReread(*row, [&](TMapRow& r) -> platform::Result<bool> {
            auto corners = geo::BorderLonLats(r.Data, references, maxFitPixels);
            if (!corners) {
                reason = corners.error().Text;
                return false;
            }
            geo::WriteMMPLL(r.Data.Lines, corners.value());
            if (auto added = batch.Add(r); !added)
                return added.error();
            return true;
        });
        if (saved && saved.value())
            continue;
        if (!saved)
            return batch.Stop(saved.error());
        // The rows saved before it are named first.
        if (auto committed = batch.Commit(); !committed)
            return committed;
        host.Log(path + " - corners not computed: " + reason);
        host.Failed(path, "corners not computed: " + reason);
    }
    if (auto committed = batch.Commit(); !committed)
        return committed;
    host.Log("Maps proceeded: " + std::to_string(proceeded));
    return {};
}

std::vector<TMapRow*> MarkedRows(TMapRows& rows) {
    std::vector<TMapRow*> marked;
    for (auto& row : rows)
        if (row->Checked)
            marked.push_back(row.get());
    return marked;
}

} // namespace

platform::Result<void> ResaveWithoutViewer(TMapRows& rows, ICommandHost& host, int maxFitPixels) {
    if (rows.empty())
        return {};
    SkipRowsNotLoaded(rows, host);
    return ResaveRows(MarkedRows(rows), MarkedMapFolders(rows), host, maxFitPixels);
}

platform::Result<void> SetDefaultBordersAndCorners(TMapRows& rows, ICommandHost& host, int maxFitPixels) {
    if (rows.empty())
        return {};
    SkipRowsNotLoaded(rows, host);
    // Rereading a row sets its mark from whether its image is found: the maps to resave are the ones marked
    // before the borders were set.
    const std::vector<TMapRow*> marked = MarkedRows(rows);
    const std::vector<std::string> dirs = MarkedMapFolders(rows);
    if (auto set = SetDefaultBorders(rows, host); !set)
        return set;
    return ResaveRows(marked, dirs, host, maxFitPixels);
}

} // namespace velmora
