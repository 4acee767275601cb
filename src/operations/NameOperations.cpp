#include "operations/NameOperations.h"

#include "mapfiles/MapItem.h"
#include "mapfiles/MapSave.h"
#include "operations/ListChecks.h"
#include "operations/RowReload.h"
#include "platform/FileMove.h"
#include "platform/Files.h"

namespace velmora {
namespace {

constexpr std::size_t MapNameLine = 1;
constexpr std::size_t ImageLine = 2;

// A row whose file could not be read holds too few lines: saving them would cut the map file short.
void RequireLines(const TMapRow& row) {
    if (row.Data.Lines.size() <= ImageLine)
        throw mapfiles::MapFileError(row.Data.MapFileName,
                                     "the map file was not read or is cut short; it is left as it is");
}

void SaveAndReread(TMapRow& row) {
    mapfiles::SaveMapLines(row.Data.Lines, row.Data.MapFileName);
    ReloadRow(row);
}

// Renames one row's image and map file after its map name; true when every step succeeded.
bool RenameRow(TMapRow& row, ICommandHost& host) {
    RequireLines(row);
    const std::string old = row.Data.MapFileName;
    const std::string& name = row.Texts[mapfiles::colMapName];
    const std::string imageDir = mapfiles::GetImageDir(row.Texts, row.Data);
    const std::string& imageName = row.Texts[mapfiles::colImageName];
    const std::string newImage = platform::JoinPath(imageDir, name + FileExtension(imageName));
    const std::string newMap =
        platform::JoinPath(platform::PathDir(old), name + FileExtension(row.Texts[mapfiles::colMapFile]));

    for (const auto& target : {newImage, newMap}) {
        if (platform::PathExists(target)) {
            host.Log(old + " - could not proceed - " + target + " already exists.");
            return false;
        }
    }
    const std::string image = platform::JoinPath(imageDir, imageName);
    if (!platform::MoveFileNoReplace(image, newImage).Ok()) {
        host.Log(old + " - could not rename image file.");
        return false;
    }
    const std::string formerImageLine(row.Data.Lines[ImageLine]);
    row.Data.Lines.Set(ImageLine, newImage);
    try {
        mapfiles::SaveMapLines(row.Data.Lines, old);
    } catch (...) {
        // The map file still names the image by its old name: give the image that name back, so that the
        // pair keeps working, before the error ends the command.
        row.Data.Lines.Set(ImageLine, formerImageLine);
        if (platform::MoveFileNoReplace(newImage, image).Ok())
            host.Log(old + " - could not save map file, image file name restored.");
        else
            host.Log(old + " - could not save map file, image file is now " + newImage);
        throw;
    }
    if (!platform::MoveFileNoReplace(old, newMap).Ok()) {
        // The map file keeps its name and already names the renamed image; the row shows that now.
        host.Log(old + " - could not rename map file.");
        ReloadRow(row);
        return false;
    }
    row.Data.MapFileName = newMap;
    ReloadRow(row);
    host.Log(old + " - Ok.");
    return true;
}

} // namespace

std::string FileExtension(std::string_view name) {
    const auto start = FileExtensionStart(name);
    return start == std::string::npos ? std::string() : std::string(name.substr(start));
}

bool RemoveFileExtension(std::string& name) {
    const auto start = FileExtensionStart(name);
    if (start == std::string::npos)
        return false;
    name.erase(start);
    return true;
}

void RemoveExtFromMapName(TMapRows& rows, ICommandHost& host) {
    if (rows.empty())
        return;
    int proceeded = 0;
    for (auto& row : rows) {
        if (!row->Checked)
            continue;
        RequireLines(*row);
        std::string name(row->Data.Lines[MapNameLine]);
        if (!RemoveFileExtension(name))
            continue;
        row->Data.Lines.Set(MapNameLine, name);
        SaveAndReread(*row);
        ++proceeded;
    }
    host.Log("Maps proceeded: " + std::to_string(proceeded));
}

TListUpdate ChangeMapName(TMapRows& rows, std::vector<mapfiles::TSingleMap>& singleMaps,
                          INameListDialog& dialog, ICommandHost& host) {
    if (rows.empty())
        return TListUpdate::None;
    std::vector<mapfiles::TSingleMap> marked;
    for (const auto& row : rows) {
        if (row->Checked)
            marked.push_back({row->Texts[mapfiles::colMapFile], row->Texts[mapfiles::colMapName],
                              row->Texts[mapfiles::colImageName]});
    }
    if (marked.empty())
        return TListUpdate::None;
    singleMaps = std::move(marked);

    auto lines =
        dialog.Execute(singleMaps, "New map name list", "You can generate and modify this list as you like");
    if (!lines)
        return TListUpdate::None;
    if (lines->size() != singleMaps.size()) {
        host.Log("The number of lines in list does not match the number of marked maps.");
        return TListUpdate::None;
    }
    int proceeded = 0;
    std::size_t k = 0;
    for (auto& row : rows) {
        if (!row->Checked)
            continue;
        RequireLines(*row);
        row->Data.Lines.Set(MapNameLine, (*lines)[k++]);
        SaveAndReread(*row);
        ++proceeded;
    }
    host.Log("Maps proceeded: " + std::to_string(proceeded));
    return TListUpdate::RowsReread;
}

TListUpdate RenameWithMapName(TMapRows& rows, std::vector<bool>& selected, ICommandHost& host) {
    selected.clear();
    if (rows.empty() || !RequireMarkedCorrect(rows, host))
        return TListUpdate::None;
    // The name test selects exactly the failing rows, and so clears the selection when none fails.
    if (!MapNamesUsable(rows, selected)) {
        host.Log("Some names of marked maps can not be used as file names.");
        return TListUpdate::None;
    }
    if (!MapDirNamesUnique(rows)) {
        host.Log("Map file paths and map names are not unique.");
        return TListUpdate::None;
    }
    if (!ImageDirNamesUnique(rows)) {
        host.Log("Image file paths and map names are not unique.");
        return TListUpdate::None;
    }
    int proceeded = 0;
    // The list of marked rows is taken first: a reread sets each row's mark anew.
    std::vector<TMapRow*> marked;
    for (auto& row : rows)
        if (row->Checked)
            marked.push_back(row.get());
    for (TMapRow* row : marked)
        proceeded += RenameRow(*row, host) ? 1 : 0;
    host.Log("Maps proceeded: " + std::to_string(proceeded));
    return TListUpdate::RowsReread;
}

} // namespace velmora
