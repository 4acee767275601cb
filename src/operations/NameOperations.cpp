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
#include "platform/Names.h"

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
platform::Result<void> SaveAndReread(TMapRow& row, TWriteGuard& guard, ICommandHost& host,
                                     const std::function<void(TMapRow&)>& edit) {
    const platform::Result<bool> edited = EditWithReread(row, [&](TMapRow& r) -> platform::Result<bool> {
        edit(r);
        if (auto saved = SaveRow(r, guard); !saved)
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

// The four files of a rename, each as the command reaches it; false when one of them cannot be reached.
struct TRenamePlaces {
    TFilePlace Old, Image, NewImage, NewMap;

    bool Reach(const TRenameNames& n, TWriteGuard& guard, std::string& reason) {
        for (auto [path, place] : {std::pair{&n.Old, &Old}, std::pair{&n.Image, &Image},
                                   std::pair{&n.NewImage, &NewImage}, std::pair{&n.NewMap, &NewMap}}) {
            platform::Result<TFilePlace> reached = guard.Place(*path);
            if (!reached) {
                reason = *path + " " + reached.error().Text;
                return false;
            }
            *place = std::move(reached.value());
        }
        return true;
    }
};

platform::TEntryKind KindOf(const TFilePlace& place) {
    const platform::Result<platform::TEntryKind> kind = place.Folder->Kind(place.Name);
    return kind ? kind.value() : platform::TEntryKind::Other;
}

// Whether two places hold one and the same regular file.
bool SameFile(const TFilePlace& a, const TFilePlace& b) {
    const auto sa = a.Folder->Stamp(a.Name);
    const auto sb = b.Folder->Stamp(b.Name);
    return sa && sb && sa.value().Device == sb.value().Device && sa.value().Inode == sb.value().Inode;
}

// Where the file system ignores letter case, a new name that differs from the old one only in case names
// the file itself, not another one in the way.
bool CaseOnlyChange(const TFilePlace& from, const TFilePlace& to) {
    return from.Name != to.Name && platform::FoldedPath(from.Name) == platform::FoldedPath(to.Name) &&
           from.Folder->Id() == to.Folder->Id() && SameFile(from, to);
}

// Gives a file a name that differs from its own only in letter case, through a temporary name: a file
// system that ignores case takes the new name for the file's own and changes nothing otherwise.
bool RenameCaseOnly(const TFilePlace& from, const TFilePlace& to) {
    const std::string between = "~" + to.Name + ".case";
    if (!from.Folder->Rename(from.Name, *from.Folder, between, false).ok())
        return false;
    if (from.Folder->Rename(between, *to.Folder, to.Name, false).ok())
        return true;
    (void)from.Folder->Rename(between, *from.Folder, from.Name, false);
    return false;
}

// A run killed after the new map file got its name and before the old one was removed leaves both: the
// old file naming the image by its old name, the new one naming it by its new name, and the image with
// both names. Such an old map file is removed, with the image's old name, so that the rename can go on.
// Only beneath the folders being processed: nothing outside them has been agreed to yet.
void RemoveInterruptedRenames(TMapRows& rows, TWriteGuard& guard, ICommandHost& host) {
    using platform::TEntryKind;
    for (auto& row : rows) {
        if (!row->Checked || !row->Data.Correct || row->Data.Lines.size() <= ImageLine)
            continue;
        const TRenameNames n(*row);
        if (n.NewMap == n.Old || !guard.Inside(n.Old) || !guard.Inside(n.Image))
            continue;
        TRenamePlaces p;
        std::string reason;
        // A new name that is the old one in other letter case is the map itself, no leftover.
        if (!p.Reach(n, guard, reason) || p.Image.Outside || CaseOnlyChange(p.Old, p.NewMap))
            continue;
        if (KindOf(p.NewMap) != TEntryKind::RegularFile || KindOf(p.NewImage) != TEntryKind::RegularFile)
            continue;
        const TEntryKind image = KindOf(p.Image);
        if (image != TEntryKind::None && (image != TEntryKind::RegularFile || !SameFile(p.Image, p.NewImage)))
            continue;
        mapfiles::TLines lines = row->Data.Lines;
        std::string bytes;
        if (!mapfiles::SetPathLine(lines, ImageLine, n.NewImage))
            continue;
        if (!p.NewMap.Folder->ReadFile(p.NewMap.Name, bytes).ok() || bytes != mapfiles::JoinMapLines(lines))
            continue;
        // A name that cannot go is met again, and tried again, by the next run.
        if (!guard.BeforeChange(p.Old))
            continue;
        (void)p.Old.Folder->Remove(p.Old.Name);
        guard.AfterChange(p.Old);
        if (n.Image != n.NewImage && image != TEntryKind::None)
            (void)p.Image.Folder->Remove(p.Image.Name);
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
platform::Result<bool> RenameRow(TMapRow& row, TWriteGuard& guard, ICommandHost& host) {
    using platform::TEntryKind;
    if (auto usable = RequireLines(row); !usable)
        return usable.error();
    const TRenameNames n(row);
    const std::string& old = n.Old;
    TRenamePlaces p;
    if (std::string reason; !p.Reach(n, guard, reason))
        return NotRenamed(host, old, " - could not proceed - " + reason + ".", reason);

    const bool imageCaseOnly = CaseOnlyChange(p.Image, p.NewImage);
    const bool mapCaseOnly = CaseOnlyChange(p.Old, p.NewMap);
    for (const auto* target : {&p.NewImage, &p.NewMap}) {
        const bool itself = target == &p.NewImage ? imageCaseOnly : mapCaseOnly;
        if (!itself && KindOf(*target) != TEntryKind::None)
            return NotRenamed(host, old, " - could not proceed - " + target->Path() + " already exists.",
                              target->Path() + " already exists");
    }
    for (const auto* file : {&p.Image, &p.Old}) {
        if (KindOf(*file) != TEntryKind::RegularFile)
            return NotRenamed(host, old, " - could not proceed - " + file->Path() + " is not a regular file.",
                              file->Path() + " is not a regular file");
    }
    if (platform::Result<void> r = platform::CheckRewritable(*p.Old.Folder, p.Old.Name); !r.ok())
        return NotRenamed(host, old,
                          " - could not proceed - the map file cannot be written: " + r.error().Text + ".",
                          "cannot be written: " + r.error().Text);
    const platform::Result<platform::TFileStamp> now = p.Old.Folder->Stamp(p.Old.Name);
    if (!now || !(now.value() == row.Data.Stamp))
        return NotRenamed(host, old, " - could not proceed - the map file was changed by someone else.",
                          "changed by someone else");

    if (auto kept = guard.BeforeChange(p.Old); !kept)
        return NotRenamed(host, old, " - could not proceed - " + kept.error().Text + ".", kept.error().Text);

    mapfiles::TLines lines = row.Data.Lines;
    if (const platform::Result<void> set = mapfiles::SetPathLine(lines, ImageLine, n.NewImage); !set)
        return NotRenamed(host, old, " - could not proceed - the new image path " + set.error().Text + ".",
                          "the new image path " + set.error().Text);
    platform::TTempFile newMapFile;
    if (platform::Result<void> r = platform::WriteTempLike(*p.NewMap.Folder, mapfiles::JoinMapLines(lines),
                                                           *p.Old.Folder, p.Old.Name, newMapFile);
        !r.ok())
        return platform::Error{r.code(), old, "cannot be written: " + r.error().Text};

    const bool linked =
        !imageCaseOnly && p.Image.Folder->Link(p.Image.Name, *p.NewImage.Folder, p.NewImage.Name).ok();
    const bool imageMoved =
        linked ||
        (imageCaseOnly
             ? RenameCaseOnly(p.Image, p.NewImage)
             : p.Image.Folder->Rename(p.Image.Name, *p.NewImage.Folder, p.NewImage.Name, false).ok());
    if (!imageMoved)
        return NotRenamed(host, old, " - could not rename image file.", "could not rename image file");
    // A map file whose name changes only in letter case takes the new lines under its old name first, so
    // that it names the image by its new name at every moment, and then its new name.
    const bool mapCommitted = mapCaseOnly ? newMapFile.Commit(*p.Old.Folder, p.Old.Name, true).ok() &&
                                                RenameCaseOnly(p.Old, p.NewMap)
                                          : newMapFile.Commit(*p.NewMap.Folder, p.NewMap.Name, false).ok();
    if (!mapCommitted) {
        // The old map file still names the image by its old name: that name must stay or come back.
        if (linked)
            (void)p.NewImage.Folder->Remove(p.NewImage.Name);
        else if (!p.NewImage.Folder->Rename(p.NewImage.Name, *p.Image.Folder, p.Image.Name, false).ok())
            host.Log(old + " - could not rename map file, image file is now " + n.NewImage);
        return NotRenamed(host, old, " - could not rename map file.", "could not rename map file");
    }
    // The new names are in place; an old name that cannot go is a leftover that the next run removes.
    if (!mapCaseOnly)
        (void)p.Old.Folder->Remove(p.Old.Name);
    if (linked)
        (void)p.Image.Folder->Remove(p.Image.Name);
    p.Image.Folder->Sync();
    guard.AfterChange(p.NewMap);
    guard.Renamed(p.Image, p.NewImage);
    guard.AfterChange(p.Old);
    // Named before the reread: a new file that cannot be read ends the command, renamed all the same.
    host.Log(old + " - Ok.");
    row.Data.MapFileName = n.NewMap;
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
    ExpectMarkedMaps(rows, guard);
    int proceeded = 0;
    for (auto& row : rows) {
        if (!row->Checked)
            continue;
        if (auto usable = RequireLines(*row); !usable)
            return usable;
        std::string name(row->Data.Lines[MapNameLine]);
        if (!RemoveFileExtension(name))
            continue;
        platform::Result<void> saved = SaveAndReread(*row, guard, host, [](TMapRow& r) {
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
    ExpectMarkedMaps(rows, guard);
    int proceeded = 0;
    std::size_t k = 0;
    for (auto& row : rows) {
        if (!row->Checked)
            continue;
        if (auto usable = RequireLines(*row); !usable)
            return usable.error();
        const std::string& newName = (*lines)[k++];
        if (auto saved = SaveAndReread(*row, guard, host,
                                       [&newName](TMapRow& r) { r.Data.Lines.Set(MapNameLine, newName); });
            !saved)
            return saved.error();
        ++proceeded;
    }
    host.Log("Maps proceeded: " + std::to_string(proceeded));
    return TListUpdate::RowsReread;
}

std::vector<std::string> FilesOutside(const std::vector<std::string>& files,
                                      const std::vector<std::string>& folders, const ICommandHost& host) {
    std::vector<std::string> all = folders;
    for (auto& f : host.FoldersBeingProcessed())
        all.push_back(std::move(f));
    TFolderScope scope(all);
    std::vector<std::string> outside;
    for (const auto& f : files)
        if (!scope.Inside(f))
            outside.push_back(f);
    return outside;
}

bool ConfirmFilesOutside(const std::vector<std::string>& files, const std::vector<std::string>& folders,
                         const std::string& question, const std::string& stopLine, ICommandHost& host,
                         std::vector<std::string>* confirmed) {
    std::vector<std::string> outside = FilesOutside(files, folders, host);
    if (outside.empty())
        return true;
    if (host.ConfirmOutsideFiles(question, outside)) {
        if (confirmed)
            *confirmed = std::move(outside);
        return true;
    }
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
    TWriteGuard guard(folders, MarkedMapFolders(rows), host);
    RemoveInterruptedRenames(rows, guard, host);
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
    std::vector<std::string> outside;
    if (!ConfirmFilesOutside(images, folders,
                             "These image files lie outside the folders being processed. Rename them too?",
                             OutsideImagesStop, host, &outside))
        return TListUpdate::None;
    guard.AllowOutside(outside);
    guard.Add(dirs);
    int proceeded = 0;
    for (TMapRow* row : marked) {
        const platform::Result<bool> renamed = RenameRow(*row, guard, host);
        if (!renamed)
            return renamed.error();
        proceeded += renamed.value() ? 1 : 0;
    }
    host.Log("Maps proceeded: " + std::to_string(proceeded));
    return TListUpdate::RowsReread;
}

} // namespace velmora
