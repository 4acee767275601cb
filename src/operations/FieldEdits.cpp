#include "operations/FieldEdits.h"

#include "mapfiles/MapItem.h"
#include "mapfiles/Utils.h"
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
void RequireLines(const TMapRow& row, std::size_t count) {
    if (row.Data.Lines.size() < count)
        throw mapfiles::MapFileError(row.Data.MapFileName,
                                     "the map file was not read or is cut short; it is left as it is");
}

// Applies `edit` to every marked row in list order; `edit` saves the file when it changes it and says so.
// Each changed row is read again and counted.
int ForEachMarked(TMapRows& rows, ICommandHost& host, const std::function<bool(TMapRow&)>& edit) {
    TWriteGuard guard(MarkedMapFolders(rows), host);
    int changed = 0;
    for (auto& row : rows) {
        if (!row->Checked)
            continue;
        RequireLines(*row, 1);
        if (!EditWithReread(*row, edit))
            continue;
        ReloadRow(*row);
        ++changed;
    }
    return changed;
}

void SetMovingMap(TMapRows& rows, ICommandHost& host, const char* value) {
    if (rows.empty())
        return;
    int n = ForEachMarked(rows, host, [value](TMapRow& row) {
        int pos = 0;
        mapfiles::SetKeyValue(row.Data.Lines, "MM0", value, pos);
        SaveRow(row);
        return true;
    });
    host.Log("Maps proceeded: " + std::to_string(n));
}

} // namespace

void RemoveImagePath(TMapRow& row) {
    RequireLines(row, ImageLine + 1);
    auto& lines = row.Data.Lines;
    lines.Set(ImageLine, mapfiles::ExtractImageName(lines[ImageLine]));
    SaveRow(row);
}

void RemoveImagePathSafely(TMapRows& rows, ICommandHost& host) {
    if (rows.empty())
        return;
    int n = ForEachMarked(rows, host, [](TMapRow& row) {
        // Where file names heed letter case, a folder spelled in another case is another folder: the
        // image found there would be lost to the map once only its name is left.
        const std::string& mapDir = row.Texts[mapfiles::colMapPath];
        const std::string& imageDir = row.Texts[mapfiles::colImagePath];
        const bool sameFolder =
            platform::FileNamesHeedCase ? mapDir == imageDir : platform::AsciiEqual(mapDir, imageDir);
        if (!sameFolder && row.Texts[mapfiles::colImageNear] != "yes")
            return false;
        RemoveImagePath(row);
        return true;
    });
    host.Log("Path to image removed: " + std::to_string(n) + " maps");
}

void RemoveImagePathNotSafely(TMapRows& rows, ICommandHost& host) {
    if (rows.empty() || !host.AskYesNo("Shure? Some maps can become incorrect!"))
        return;
    int n = ForEachMarked(rows, host, [](TMapRow& row) {
        RemoveImagePath(row);
        return true;
    });
    host.Log("Maps proceeded: " + std::to_string(n));
}

void IncludeInMovingMap(TMapRows& rows, ICommandHost& host) {
    SetMovingMap(rows, host, "Yes");
}

void ExcludeFromMovingMap(TMapRows& rows, ICommandHost& host) {
    SetMovingMap(rows, host, "No");
}

void SetDefaultBorders(TMapRows& rows, ICommandHost& host) {
    if (rows.empty())
        return;
    int n = ForEachMarked(rows, host, [](TMapRow& row) {
        auto& d = row.Data;
        // The full width and height, not width - 1: these are the corners the reader shows as default
        // borders.
        d.Points = {{0, 0}, {d.ImgWidth, 0}, {d.ImgWidth, d.ImgHeight}, {0, d.ImgHeight}};
        mapfiles::WriteMMPXY(d.Lines, d.Points);
        SaveRow(row);
        return true;
    });
    host.Log("Maps proceeded: " + std::to_string(n));
    host.Log("MMPLL sections in your map files are now empty. Resave map files in OziExplorer to complete "
             "operation.");
}

} // namespace velmora
