#include "operations/FieldEdits.h"

#include "mapfiles/MapItem.h"
#include "mapfiles/Utils.h"
#include "operations/NotLoadedRows.h"
#include "operations/RowReload.h"
#include "operations/RowSave.h"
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

// An edit of a row that saves through the command's guard.
using TGuardedEdit = std::function<platform::Result<bool>(TMapRow&, TWriteGuard&)>;

// Applies `edit` to every marked row in list order; `edit` saves the file when it changes it and says so.
// Each changed file is logged at once, so that an error further on leaves it named; its row is then read
// again and counted.
platform::Result<int> ForEachMarked(TMapRows& rows, ICommandHost& host, const TGuardedEdit& guardedEdit) {
    SkipRowsNotLoaded(rows, host);
    TWriteGuard guard(MarkedMapFolders(rows), host);
    ExpectMarkedMaps(rows, guard);
    const TRowEdit edit = [&](TMapRow& row) { return guardedEdit(row, guard); };
    int changed = 0;
    for (auto& row : rows) {
        if (!row->Checked)
            continue;
        if (auto usable = RequireLines(*row, 1); !usable)
            return usable.error();
        const platform::Result<bool> edited = EditWithReread(*row, edit);
        if (!edited)
            return edited.error();
        if (!edited.value())
            continue;
        host.Log(row->Data.MapFileName + " - saved");
        if (auto reread = ReloadRow(*row); !reread)
            return reread.error();
        ++changed;
    }
    return changed;
}

// Runs the edit on the marked rows and logs the closing line with their number.
platform::Result<void> EditMarked(TMapRows& rows, ICommandHost& host, const std::string& closing,
                                  const TGuardedEdit& edit) {
    const platform::Result<int> n = ForEachMarked(rows, host, edit);
    if (!n)
        return n.error();
    host.Log(closing + std::to_string(n.value()));
    return {};
}

// A row's edit that always changes the lines: true once they are saved.
platform::Result<bool> Saved(TMapRow& row, TWriteGuard& guard) {
    if (auto saved = SaveRow(row, guard); !saved)
        return saved.error();
    return true;
}

platform::Result<void> SetMovingMap(TMapRows& rows, ICommandHost& host, const char* value) {
    if (rows.empty())
        return {};
    return EditMarked(rows, host, "Maps proceeded: ", [value](TMapRow& row, TWriteGuard& guard) {
        int pos = 0;
        mapfiles::SetKeyValue(row.Data.Lines, "MM0", value, pos);
        return Saved(row, guard);
    });
}

} // namespace

platform::Result<void> RemoveImagePath(TMapRow& row, TWriteGuard& guard) {
    if (auto usable = RequireLines(row, ImageLine + 1); !usable)
        return usable;
    auto& lines = row.Data.Lines;
    lines.Set(ImageLine, mapfiles::ExtractImageName(lines[ImageLine]));
    return SaveRow(row, guard);
}

platform::Result<void> RemoveImagePathSafely(TMapRows& rows, ICommandHost& host) {
    if (rows.empty())
        return {};
    const platform::Result<int> n =
        ForEachMarked(rows, host, [](TMapRow& row, TWriteGuard& guard) -> platform::Result<bool> {
            // Where file names heed letter case, a folder spelled in another case is another folder: the
            // image found there would be lost to the map once only its name is left.
            const std::string& mapDir = row.Texts[mapfiles::colMapPath];
            const std::string& imageDir = row.Texts[mapfiles::colImagePath];
            const bool sameFolder =
                platform::FileNamesHeedCase ? mapDir == imageDir : platform::AsciiEqual(mapDir, imageDir);
            if (!sameFolder && row.Texts[mapfiles::colImageNear] != "yes")
                return false;
            if (auto removed = RemoveImagePath(row, guard); !removed)
                return removed.error();
            return true;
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
                      "Maps proceeded: ", [](TMapRow& row, TWriteGuard& guard) -> platform::Result<bool> {
                          if (auto removed = RemoveImagePath(row, guard); !removed)
                              return removed.error();
                          return true;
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
    const platform::Result<int> n = ForEachMarked(rows, host, [](TMapRow& row, TWriteGuard& guard) {
        auto& d = row.Data;
        // The full width and height, not width - 1: these are the corners the reader shows as default
        // borders.
        d.Points = {{0, 0}, {d.ImgWidth, 0}, {d.ImgWidth, d.ImgHeight}, {0, d.ImgHeight}};
        mapfiles::WriteMMPXY(d.Lines, d.Points);
        return Saved(row, guard);
    });
    if (!n)
        return n.error();
    host.Log("Maps proceeded: " + std::to_string(n.value()));
    host.Log("MMPLL sections in your map files are now empty. Resave map files in OziExplorer to complete "
             "operation.");
    return {};
}

} // namespace velmora
