#include "operations/FieldEdits.h"

#include "mapfiles/MapItem.h"
#include "mapfiles/Utils.h"
#include "operations/NotLoadedRows.h"
#include "operations/RowReload.h"
#include "operations/RowSave.h"
#include "operations/SaveBatch.h"
#include "operations/WriteGuard.h"
#include "platform/Files.h"
#include "platform/Names.h"

#include <functional>

namespace velmora {
namespace {

constexpr std::size_t ImageLine = 2;

// A row whose file could not be read holds no lines: saving them would replace the map file by an empty one.
platform::Result<void> RequireLines(const TMapRow& row, std::size_t count) {
    if (row.Data.Lines.size() < count)
        return platform::Error{0, row.Data.MapFileName,
                               "the map file was not read or is cut short; it is left as it is"};
    return {};
}

// An edit of a row that saves through the command's batch.
using TBatchEdit = std::function<platform::Result<bool>(TMapRow&, TSaveBatch&)>;

// Applies `edit` to every marked row in list order; `edit` adds the row to the batch when it changes its
// lines and says so. Each changed file is logged once it is saved, so that an error further on leaves it
// named; its row is then read again and counted.
platform::Result<int> ForEachMarked(TMapRows& rows, ICommandHost& host, const TBatchEdit& batchEdit) {
    SkipRowsNotLoaded(rows, host);
    TWriteGuard guard(MarkedMapFolders(rows), host);
    ExpectMarkedMaps(rows, guard);
    int changed = 0;
    TSaveBatch batch(guard, [&](TMapRow& row) -> platform::Result<void> {
        host.Log(row.Data.MapFileName + " - saved");
        if (auto reread = ReloadRow(row); !reread)
            return reread;
        ++changed;
        return {};
    });
    const TRowEdit edit = [&](TMapRow& row) -> platform::Result<bool> {
        if (auto usable = RequireLines(row, 1); !usable)
            return usable.error();
        return batchEdit(row, batch);
    };
    for (auto& row : rows) {
        if (!row->Checked)
            continue;
        if (const platform::Result<bool> edited = EditWithReread(*row, edit); !edited)
            return batch.Stop(edited.error());
    }
    if (auto committed = batch.Commit(); !committed)
        return committed.error();
    return changed;
}

// Runs the edit on the marked rows and logs the closing line with their number.
platform::Result<void> EditMarked(TMapRows& rows, ICommandHost& host, const std::string& closing,
                                  const TBatchEdit& edit) {
    const platform::Result<int> n = ForEachMarked(rows, host, edit);
    if (!n)
        return n.error();
    host.Log(closing + std::to_string(n.value()));
    return {};
}

// A row's edit that always changes the lines: true once they are in the batch.
platform::Result<bool> Saved(TMapRow& row, TSaveBatch& batch) {
    if (auto added = batch.Add(row); !added)
        return added.error();
    return true;
}

// Leaves only the image's file name in the image line.
platform::Result<void> StripImagePath(TMapRow& row) {
    if (auto usable = RequireLines(row, ImageLine + 1); !usable)
        return usable;
    auto& lines = row.Data.Lines;
    lines.Set(ImageLine, mapfiles::ExtractImageName(lines[ImageLine]));
    return {};
}

// The same, the row then added to the batch.
platform::Result<bool> StripImagePath(TMapRow& row, TSaveBatch& batch) {
    if (auto stripped = StripImagePath(row); !stripped)
        return stripped.error();
    return Saved(row, batch);
}

platform::Result<void> SetMovingMap(TMapRows& rows, ICommandHost& host, const char* value) {
    if (rows.empty())
        return {};
    return EditMarked(rows, host, "Maps proceeded: ", [value](TMapRow& row, TSaveBatch& batch) {
        int pos = 0;
        mapfiles::SetKeyValue(row.Data.Lines, "MM0", value, pos);
        return Saved(row, batch);
    });
}

} // namespace

platform::Result<void> RemoveImagePath(TMapRow& row, TWriteGuard& guard) {
    const TRowLines lines(row);
    if (!lines)
        return lines.Read();
    if (auto stripped = StripImagePath(row); !stripped)
        return stripped;
    return SaveRow(row, guard);
}

platform::Result<void> RemoveImagePathSafely(TMapRows& rows, ICommandHost& host) {
    if (rows.empty())
        return {};
    const platform::Result<int> n =
        ForEachMarked(rows, host, [](TMapRow& row, TSaveBatch& batch) -> platform::Result<bool> {
            // Where file names heed letter case, a folder spelled in another case is another folder: the
            // image found there would be lost to the map once only its name is left.
            const std::string& mapDir = row.Texts[mapfiles::colMapPath];
            const std::string& imageDir = row.Texts[mapfiles::colImagePath];
            const bool sameFolder =
                platform::FileNamesHeedCase ? mapDir == imageDir : platform::AsciiEqual(mapDir, imageDir);
            if (!sameFolder && row.Texts[mapfiles::colImageNear] != "yes")
                return false;
            return StripImagePath(row, batch);
        });
    if (!n)
        return n.error();
    host.Log("Path to image removed: " + std::to_string(n.value()) + " maps");
    return {};
}

platform::Result<void> RemoveImagePathNotSafely(TMapRows& rows, ICommandHost& host) {
    if (rows.empty() || !host.AskYesNo("Shure? Some maps can become incorrect!"))
        return {};
    return EditMarked(rows, host,
                      "Maps proceeded: ", [](TMapRow& row, TSaveBatch& batch) -> platform::Result<bool> {
                          return StripImagePath(row, batch);
                      });
}

platform::Result<void> IncludeInMovingMap(TMapRows& rows, ICommandHost& host) {
    return SetMovingMap(rows, host, "Yes");
}

platform::Result<void> ExcludeFromMovingMap(TMapRows& rows, ICommandHost& host) {
    return SetMovingMap(rows, host, "No");
}

platform::Result<void> SetDefaultBorders(TMapRows& rows, ICommandHost& host) {
    if (rows.empty())
        return {};
    const platform::Result<int> n = ForEachMarked(rows, host, [](TMapRow& row, TSaveBatch& batch) {
        auto& d = row.Data;
        // The full width and height, not width - 1: these are the corners the reader shows as default
        // borders.
        d.Points = {{0, 0}, {d.ImgWidth, 0}, {d.ImgWidth, d.ImgHeight}, {0, d.ImgHeight}};
        mapfiles::WriteMMPXY(d.Lines, d.Points);
        return Saved(row, batch);
    });
    if (!n)
        return n.error();
    host.Log("Maps proceeded: " + std::to_string(n.value()));
    host.Log("MMPLL sections in your map files are now empty. Resave map files in OziExplorer to complete "
             "operation.");
    return {};
}

} // namespace velmora
