#include "operations/NameOperations.h"

#include "mapfiles/MapItem.h"
#include "mapfiles/MapSave.h"
#include "operations/ListChecks.h"
#include "operations/NotLoadedRows.h"
#include "operations/RowReload.h"
#include "operations/RowSave.h"
#include "operations/WriteGuard.h"
#include "platform/FileMove.h"
#include "platform/FileSave.h"
#include "platform/Files.h"

#include <functional>

namespace velmora {
namespace {

constexpr std::size_t MapNameLine = 1;
constexpr std::size_t ImageLine = 2;

// A row whose file could not be read holds too few lines: saving them would cut the map file short.
platform::Result<void> RequireLines(const TMapRow& row) {
    if (row.Data.Lines.size() <= ImageLine)
        return platform::Error{0, row.Data.MapFileName,
                               "the map file was not read or is cut short; it is left as it is"};
    return {};
}

// Rows whose map files a command rewrites in place, each once more from what the file holds now when
// someone else changed it after it was read. The file is named in the log as soon as it is saved.
platform::Result<void> SaveAndReread(TMapRow& row, ICommandHost& host,
                                     const std::function<void(TMapRow&)>& edit) {
    const platform::Result<bool> edited = EditWithReread(row, [&](TMapRow& r) -> platform::Result<bool> {
        edit(r);
        if (auto saved = SaveRow(r); !saved)
            return saved.error();
        return true;
    });
    if (!edited)
        return edited.error();
    host.Log(row.Data.MapFileName + " - saved");
    return ReloadRow(row);
}

// Logs a map that could not be renamed and tells the host.
bool NotRenamed(ICommandHost& host, const std::string& old, const std::string& line,
                const std::string& reason) {
    host.Log(old + line);
    host.Failed(old, reason);
    return false;
}

// The files a rename by map name makes of a row.
struct TRenameNames {
    std::string Old, Image, NewImage, NewMap;

    explicit TRenameNames(const TMapRow& row) : Old(row.Data.MapFileName) {
        const std::string& name = row.Texts[mapfiles::colMapName];
        const std::string imageDir = mapfiles::GetImageDir(row.Texts, row.Data);
        const std::string& imageName = row.Texts[mapfiles::colImageName];
        Image = platform::JoinPath(imageDir, imageName);
        NewImage = platform::JoinPath(imageDir, name + FileExtension(imageName));
        NewMap =
            platform::JoinPath(platform::PathDir(Old), name + FileExtension(row.Texts[mapfiles::colMapFile]));
    }
};

// A run killed after the new map file got its name and before the old one was removed leaves both: the
// old file naming the image by its old name, the new one naming it by its new name, and the image with
// both names. Such an old map file is removed, with the image's old name, so that the rename can go on.
void RemoveInterruptedRenames(TMapRows& rows, ICommandHost& host) {
    for (auto& row : rows) {
        if (!row->Checked || !row->Data.Correct || row->Data.Lines.size() <= ImageLine)
            continue;
        const TRenameNames n(*row);
        if (n.NewMap == n.Old || !platform::IsPlainRegularFile(n.NewMap) ||
            !platform::IsPlainRegularFile(n.NewImage) ||
            (platform::NameExists(n.Image) && !platform::SameFile(n.Image, n.NewImage)))
            continue;
        mapfiles::TLines lines = row->Data.Lines;
        lines.Set(ImageLine, n.NewImage);
        std::string bytes;
        if (!platform::ReadWholeFile(n.NewMap, bytes).ok() || bytes != mapfiles::JoinMapLines(lines))
            continue;
        // A name that cannot go is met again, and tried again, by the next run.
        (void)platform::RemoveFileName(n.Old);
        if (n.Image != n.NewImage && platform::NameExists(n.Image))
            (void)platform::RemoveFileName(n.Image);
        host.Log(n.Old + " - left over by an interrupted rename, removed; " + n.NewMap + " replaces it");
        row->Checked = false;
    }
}

// Renames one row's image and map file after its map name; true when every step succeeded, false when the
// map was left as it was and logged, an error when its new map file could not be written or read.
//
// The order keeps every map file naming an image that exists, whenever the run is killed: the new map
// file is written and flushed under a temporary name first; the image then gets its new name beside the
// old one (a hard link), the new map file its name, and only then do the old names go. A run killed in
// between leaves at worst both map files, each naming an existing image, or a temporary file that the
// next run removes. Where the file system has no hard links, the image is moved instead, and a kill
// between that move and the map's rename leaves the old map file naming the old image name.
platform::Result<bool> RenameRow(TMapRow& row, ICommandHost& host) {
    if (auto usable = RequireLines(row); !usable)
        return usable.error();
    const TRenameNames n(row);
    const std::string& old = n.Old;
    const std::string& image = n.Image;
    const std::string& newImage = n.NewImage;
    const std::string& newMap = n.NewMap;

    for (const auto& target : {newImage, newMap}) {
        if (platform::NameExists(target))
            return NotRenamed(host, old, " - could not proceed - " + target + " already exists.",
                              target + " already exists");
    }
    for (const auto& file : {image, old}) {
        if (!platform::IsPlainRegularFile(file))
            return NotRenamed(host, old, " - could not proceed - " + file + " is not a regular file.",
                              file + " is not a regular file");
    }
    if (platform::Result<void> r = platform::CheckRewritable(old); !r.ok())
        return NotRenamed(host, old,
                          " - could not proceed - the map file cannot be written: " + r.error().Text + ".",
                          "cannot be written: " + r.error().Text);
    platform::TFileStamp now;
    if (!platform::GetFileStamp(old, now).ok() || !(now == row.Data.Stamp))
        return NotRenamed(host, old, " - could not proceed - the map file was changed by someone else.",
                          "changed by someone else");

    mapfiles::TLines lines = row.Data.Lines;
    lines.Set(ImageLine, newImage);
    platform::TTempFile newMapFile;
    if (platform::Result<void> r =
            platform::WriteTempLike(platform::PathDir(old), mapfiles::JoinMapLines(lines), old, newMapFile);
        !r.ok())
        return platform::Error{r.code(), old, "cannot be written: " + r.error().Text};

    bool linked = platform::LinkFileNoReplace(image, newImage).ok();
    if (!linked && !platform::MoveFileNoReplace(image, newImage).ok())
        return NotRenamed(host, old, " - could not rename image file.", "could not rename image file");
    if (!newMapFile.Commit(newMap, false).ok()) {
        // The old map file still names the image by its old name: that name must stay or come back.
        if (linked)
            (void)platform::RemoveFileName(newImage);
        else if (!platform::MoveFileNoReplace(newImage, image).ok())
            host.Log(old + " - could not rename map file, image file is now " + newImage);
        return NotRenamed(host, old, " - could not rename map file.", "could not rename map file");
    }
    // The new names are in place; an old name that cannot go is a leftover that the next run removes.
    (void)platform::RemoveFileName(old);
    if (linked)
        (void)platform::RemoveFileName(image);
    // Named before the reread: a new file that cannot be read ends the command, renamed all the same.
    host.Log(old + " - Ok.");
    row.Data.MapFileName = newMap;
    if (auto reread = ReloadRow(row); !reread)
        return reread.error();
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

platform::Result<void> RemoveExtFromMapName(TMapRows& rows, ICommandHost& host) {
    if (rows.empty())
        return {};
    SkipRowsNotLoaded(rows, host);
    TWriteGuard guard(MarkedMapFolders(rows), host);
    int proceeded = 0;
    for (auto& row : rows) {
        if (!row->Checked)
            continue;
        if (auto usable = RequireLines(*row); !usable)
            return usable;
        std::string name(row->Data.Lines[MapNameLine]);
        if (!RemoveFileExtension(name))
            continue;
        platform::Result<void> saved = SaveAndReread(*row, host, [](TMapRow& r) {
            std::string n(r.Data.Lines[MapNameLine]);
            RemoveFileExtension(n);
            r.Data.Lines.Set(MapNameLine, n);
        });
        if (!saved)
            return saved;
        ++proceeded;
    }
    host.Log("Maps proceeded: " + std::to_string(proceeded));
    return {};
}

platform::Result<TListUpdate> ChangeMapName(TMapRows& rows, std::vector<mapfiles::TSingleMap>& singleMaps,
                                            INameListDialog& dialog, ICommandHost& host) {
    if (rows.empty())
        return TListUpdate::None;
    SkipRowsNotLoaded(rows, host);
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
    TWriteGuard guard(MarkedMapFolders(rows), host);
    int proceeded = 0;
    std::size_t k = 0;
    for (auto& row : rows) {
        if (!row->Checked)
            continue;
        if (auto usable = RequireLines(*row); !usable)
            return usable.error();
        const std::string& newName = (*lines)[k++];
        if (auto saved =
                SaveAndReread(*row, host, [&newName](TMapRow& r) { r.Data.Lines.Set(MapNameLine, newName); });
            !saved)
            return saved.error();
        ++proceeded;
    }
    host.Log("Maps proceeded: " + std::to_string(proceeded));
    return TListUpdate::RowsReread;
}

bool LiesInFolders(const std::string& dir, const std::vector<std::string>& folders) {
    for (const auto& f : folders)
        if (dir == f || platform::IsBelowFolder(dir, f))
            return true;
    return false;
}

std::vector<std::string> FilesOutside(const std::vector<std::string>& files,
                                      const std::vector<std::string>& folders) {
    std::vector<std::string> outside;
    for (const auto& f : files)
        if (!LiesInFolders(platform::PathDir(f), folders))
            outside.push_back(f);
    return outside;
}

bool ConfirmFilesOutside(const std::vector<std::string>& files, const std::vector<std::string>& folders,
                         const std::string& question, const std::string& stopLine, ICommandHost& host) {
    const std::vector<std::string> outside = FilesOutside(files, folders);
    if (outside.empty())
        return true;
    if (host.ConfirmOutsideFiles(question, outside))
        return true;
    host.Log(stopLine);
    for (const auto& f : outside) {
        host.Log(f + " - lies outside the folders being processed");
        host.Failed(f, "lies outside the folders being processed; not confirmed");
    }
    return false;
}

platform::Result<TListUpdate> RenameWithMapName(TMapRows& rows, std::vector<bool>& selected,
                                                ICommandHost& host) {
    return RenameWithMapName(rows, selected, host, MarkedMapFolders(rows));
}

platform::Result<TListUpdate> RenameWithMapName(TMapRows& rows, std::vector<bool>& selected,
                                                ICommandHost& host, const std::vector<std::string>& folders) {
    selected.clear();
    if (rows.empty())
        return TListUpdate::None;
    SkipRowsNotLoaded(rows, host);
    if (!RequireMarkedCorrect(rows, host))
        return TListUpdate::None;
    {
        TWriteGuard guard(MarkedMapFolders(rows), host);
        RemoveInterruptedRenames(rows, host);
    }
    // The name test selects exactly the failing rows, and so clears the selection when none fails.
    if (!MapNamesUsable(rows, selected)) {
        host.Log("Some names of marked maps can not be used as file names.");
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (!selected[i])
                continue;
            const TMapRow& row = *rows[i];
            const std::string reason = MapNameProblem(row.Texts[mapfiles::colMapName], row.Data.MapFileName);
            host.Log(row.Data.MapFileName + " - " + reason);
            host.Failed(row.Data.MapFileName, "map name \"" + row.Texts[mapfiles::colMapName] +
                                                  "\" cannot be a file name: " + reason);
        }
        return TListUpdate::None;
    }
    const TMapRow* repeated = nullptr;
    if (!MapDirNamesUnique(rows, &repeated)) {
        LogStop(host, "Map file paths and map names are not unique.", repeated->Data.MapFileName,
                "another marked map in its folder has the same map name");
        return TListUpdate::None;
    }
    if (!ImageDirNamesUnique(rows, &repeated)) {
        LogStop(host, "Image file paths and map names are not unique.", repeated->Data.MapFileName,
                "another marked map's image in the same folder would get the same name");
        return TListUpdate::None;
    }
    // The list of marked rows is taken first: a reread sets each row's mark anew.
    std::vector<TMapRow*> marked;
    std::vector<std::string> images;
    std::vector<std::string> dirs;
    for (auto& row : rows) {
        if (!row->Checked)
            continue;
        marked.push_back(row.get());
        const std::string imageDir = mapfiles::GetImageDir(row->Texts, row->Data);
        images.push_back(platform::JoinPath(imageDir, row->Texts[mapfiles::colImageName]));
        dirs.push_back(platform::PathDir(row->Data.MapFileName));
        dirs.push_back(imageDir);
    }
    if (!ConfirmFilesOutside(images, folders,
                             "These image files lie outside the folders being processed. Rename them too?",
                             OutsideImagesStop, host))
        return TListUpdate::None;
    TWriteGuard guard(dirs, host);
    int proceeded = 0;
    for (TMapRow* row : marked) {
        const platform::Result<bool> renamed = RenameRow(*row, host);
        if (!renamed)
            return renamed.error();
        proceeded += renamed.value() ? 1 : 0;
    }
    host.Log("Maps proceeded: " + std::to_string(proceeded));
    return TListUpdate::RowsReread;
}

} // namespace velmora
