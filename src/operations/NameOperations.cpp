#include "operations/NameOperations.h"

#include "mapfiles/MapItem.h"
#include "mapfiles/MapSave.h"
#include "operations/ListChecks.h"
#include "operations/NotLoadedRows.h"
#include "operations/RowReload.h"
#include "operations/RowSave.h"
#include "operations/SaveBatch.h"
#include "operations/WriteGuard.h"
#include "platform/FileMove.h"
#include "platform/FileSave.h"
#include "platform/Files.h"
#include "platform/Names.h"

#include <functional>
#include <memory>
#include <set>
#include <utility>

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

// What a command that rewrites map files in place does once a file is saved: names it in the log, reads
// its row again and counts it.
TSaveBatch::TSaved SavedAndReread(ICommandHost& host, int& proceeded) {
    return [&host, &proceeded](TMapRow& row) -> platform::Result<void> {
        host.Log(row.Data.MapFileName + " - saved");
        if (auto reread = ReloadRow(row); !reread)
            return reread;
        ++proceeded;
        return {};
    };
}

// Adds the row to the batch after edit, once more from what the file holds now when someone else changed
// it after it was read.
platform::Result<void> AddEdited(TMapRow& row, TSaveBatch& batch, const std::function<void(TMapRow&)>& edit) {
    const platform::Result<bool> edited = EditWithReread(row, [&](TMapRow& r) -> platform::Result<bool> {
        if (auto usable = RequireLines(r); !usable)
            return usable.error();
        edit(r);
        if (auto added = batch.Add(r); !added)
            return added.error();
        return true;
    });
    if (!edited)
        return edited.error();
    return {};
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
    /// Whether Reach succeeded.
    bool Reached() const { return Old.Folder && Image.Folder && NewImage.Folder && NewMap.Folder; }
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
        if (!row->Checked || !row->Data.Correct)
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
        const TRowLines held(*row);
        if (!held || row->Data.Lines.size() <= ImageLine)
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

// A rename by map name runs in groups of rows, in steps: each row of the group is checked and its new map
// file written under a temporary name (Prepare); the group's new map files go onto the disk together; each
// row's files then get their new names (Place); each folder is flushed once; and each row is told in the
// log in list order (Tell).
//
// The order keeps every map file naming an image that exists, whenever the run is killed: a row's new map
// file is on the disk under its temporary name before any of its names change; the image then gets its
// new name beside the old one (a hard link), the new map file its name, and only then do the old names go.
// A run killed in between leaves at worst both map files, each naming an existing image, or a temporary
// file that the next run removes, or the image's old name as a second name of the renamed image. Where
// the file system has no hard links, the image is moved instead, and a kill between that move and the
// map's rename leaves the old map file naming the old image name.
struct TRenameStep {
    TMapRow* Row = nullptr;
    TRenameNames Names;
    TRenamePlaces Places;
    platform::TTempFile NewMapFile;
    bool ImageCaseOnly = false;
    bool MapCaseOnly = false;
    bool Linked = false;
    // A row left as it was: the end of its log line and the reason told to the host; Note comes first.
    bool Left = false;
    std::string Line, Reason, Note;

    explicit TRenameStep(TMapRow& row) : Row(&row), Names(row) {}

    bool Leave(std::string line, std::string reason) {
        Left = true;
        Line = std::move(line);
        Reason = std::move(reason);
        return false;
    }
};

// The names a step reads or makes, each as the folder's identity and the name folded, for telling whether
// two rows of a group touch one name.
std::vector<std::pair<platform::TFileId, std::string>> NamesTouched(const TRenamePlaces& p) {
    std::vector<std::pair<platform::TFileId, std::string>> names;
    names.reserve(4);
    for (const TFilePlace* place : {&p.Old, &p.Image, &p.NewImage, &p.NewMap})
        names.emplace_back(place->Folder->Id(), platform::FoldedPath(place->Name));
    return names;
}

// Checks the row and writes its new map file under a temporary name, not yet flushed; true when it is
// ready, false when the row is left as it was (step.Left), an error when its new map file could not be
// written.
platform::Result<bool> PrepareRename(TRenameStep& step, TWriteGuard& guard) {
    using platform::TEntryKind;
    TMapRow& row = *step.Row;
    const TRenameNames& n = step.Names;
    const std::string& old = n.Old;
    TRenamePlaces& p = step.Places;
    if (std::string reason; !p.Reach(n, guard, reason))
        return step.Leave(" - could not proceed - " + reason + ".", reason);

    step.ImageCaseOnly = CaseOnlyChange(p.Image, p.NewImage);
    step.MapCaseOnly = CaseOnlyChange(p.Old, p.NewMap);
    for (const auto* target : {&p.NewImage, &p.NewMap}) {
        const bool itself = target == &p.NewImage ? step.ImageCaseOnly : step.MapCaseOnly;
        if (!itself && KindOf(*target) != TEntryKind::None)
            return step.Leave(" - could not proceed - " + target->Path() + " already exists.",
                              target->Path() + " already exists");
    }
    for (const auto* file : {&p.Image, &p.Old}) {
        if (KindOf(*file) != TEntryKind::RegularFile)
            return step.Leave(" - could not proceed - " + file->Path() + " is not a regular file.",
                              file->Path() + " is not a regular file");
    }
    if (platform::Result<void> r = platform::CheckRewritable(*p.Old.Folder, p.Old.Name); !r.ok())
        return step.Leave(" - could not proceed - the map file cannot be written: " + r.error().Text + ".",
                          "cannot be written: " + r.error().Text);
    const platform::Result<platform::TFileStamp> now = p.Old.Folder->Stamp(p.Old.Name);
    if (!now || !(now.value() == row.Data.Stamp))
        return step.Leave(" - could not proceed - the map file was changed by someone else.",
                          "changed by someone else");

    // The lines are read again from the file just checked; one changed in between is refused alike.
    const TRowLines held(row);
    if (!held && held.error().Code == platform::FileChangedError)
        return step.Leave(" - could not proceed - the map file was changed by someone else.",
                          "changed by someone else");
    if (!held)
        return held.error();
    if (auto usable = RequireLines(row); !usable)
        return usable.error();

    if (auto kept = guard.BeforeChange(p.Old); !kept)
        return step.Leave(" - could not proceed - " + kept.error().Text + ".", kept.error().Text);

    mapfiles::TLines lines = row.Data.Lines;
    if (const platform::Result<void> set = mapfiles::SetPathLine(lines, ImageLine, n.NewImage); !set)
        return step.Leave(" - could not proceed - the new image path " + set.error().Text + ".",
                          "the new image path " + set.error().Text);
    if (platform::Result<void> r =
            platform::WriteTempLike(*p.NewMap.Folder, mapfiles::JoinMapLines(lines), *p.Old.Folder,
                                    p.Old.Name, step.NewMapFile, platform::TTempFlush::Later);
        !r.ok())
        return platform::Error{r.code(), old, "cannot be written: " + r.error().Text};
    return true;
}

// Gives the prepared row's image and new map file their new names and removes the old ones, the folders
// not flushed; false when the row was left as it was (step.Left).
bool PlaceRename(TRenameStep& step) {
    const TRenameNames& n = step.Names;
    TRenamePlaces& p = step.Places;
    step.Linked =
        !step.ImageCaseOnly && p.Image.Folder->Link(p.Image.Name, *p.NewImage.Folder, p.NewImage.Name).ok();
    const bool imageMoved =
        step.Linked ||
        (step.ImageCaseOnly
             ? RenameCaseOnly(p.Image, p.NewImage)
             : p.Image.Folder->Rename(p.Image.Name, *p.NewImage.Folder, p.NewImage.Name, false).ok());
    if (!imageMoved)
        return step.Leave(" - could not rename image file.", "could not rename image file");
    // A map file whose name changes only in letter case takes the new lines under its old name first, so
    // that it names the image by its new name at every moment, and then its new name.
    const bool mapCommitted =
        step.MapCaseOnly ? step.NewMapFile.Commit(*p.Old.Folder, p.Old.Name, true, false).ok() &&
                               RenameCaseOnly(p.Old, p.NewMap)
                         : step.NewMapFile.Commit(*p.NewMap.Folder, p.NewMap.Name, false, false).ok();
    if (!mapCommitted) {
        // The old map file still names the image by its old name: that name must stay or come back.
        if (step.Linked)
            (void)p.NewImage.Folder->Remove(p.NewImage.Name);
        else if (!p.NewImage.Folder->Rename(p.NewImage.Name, *p.Image.Folder, p.Image.Name, false).ok())
            step.Note = n.Old + " - could not rename map file, image file is now " + n.NewImage;
        return step.Leave(" - could not rename map file.", "could not rename map file");
    }
    // The new names are in place; an old map name that cannot go is a leftover that the next run removes.
    // The map's old name goes before the image's: a run killed between the two leaves the image's old name
    // as a second name of the renamed image, which no map names, rather than a map naming a missing image.
    if (!step.MapCaseOnly)
        (void)p.Old.Folder->Remove(p.Old.Name);
    if (step.Linked)
        (void)p.Image.Folder->Remove(p.Image.Name);
    return true;
}

// Tells the log, the host and the journal what became of the row; an error when its new map file could
// not be read.
platform::Result<bool> TellRename(TRenameStep& step, TWriteGuard& guard, ICommandHost& host) {
    const TRenameNames& n = step.Names;
    if (!step.Note.empty())
        host.Log(step.Note);
    if (step.Left)
        return NotRenamed(host, n.Old, step.Line, step.Reason);
    const TRenamePlaces& p = step.Places;
    guard.AfterChange(p.NewMap);
    guard.Renamed(p.Image, p.NewImage);
    guard.AfterChange(p.Old);
    // Named before the reread: a new file that cannot be read ends the command, renamed all the same.
    host.Log(n.Old + " - Ok.");
    step.Row->Data.MapFileName = n.NewMap;
    if (auto reread = ReloadRow(*step.Row); !reread)
        return reread.error();
    return true;
}

// The rows renamed together.
class TRenameGroup {
public:
    TRenameGroup(TWriteGuard& guard, ICommandHost& host) : guard_(guard), host_(host) {}

    /// Prepares the row's rename, running the group first when it is full or when the row touches a name
    /// that a row of the group touches (one's new name the other's old one): that row must be renamed
    /// first, as it would be one row after another.
    platform::Result<void> Add(TMapRow& row) {
        auto step = std::make_unique<TRenameStep>(row);
        platform::Result<bool> prepared = PrepareRename(*step, guard_);
        // A row refused for a name in the way is judged again too: the row before it may free that name.
        bool collides = false;
        if (step->Places.Reached()) {
            for (auto& name : NamesTouched(step->Places))
                collides = collides || touched_.count(name) != 0;
        }
        if (collides) {
            step->NewMapFile.Discard();
            if (auto ran = Run(); !ran)
                return ran;
            return Add(row);
        }
        if (!prepared) {
            if (auto ran = Run(); !ran)
                return ran;
            return prepared.error();
        }
        if (prepared.value()) {
            for (auto& name : NamesTouched(step->Places))
                touched_.insert(std::move(name));
        }
        steps_.push_back(std::move(step));
        return steps_.size() >= kFilesPerSaveGroup ? Run() : platform::Result<void>();
    }

    /// Renames the rows prepared and tells each; an error of the first row whose new map file could not
    /// be flushed or read, once every row renamed has been told.
    platform::Result<void> Run() {
        std::vector<std::unique_ptr<TRenameStep>> steps = std::exchange(steps_, {});
        touched_.clear();
        std::vector<const platform::TTempFile*> files;
        files.reserve(steps.size());
        for (const auto& step : steps)
            files.push_back(&step->NewMapFile);
        if (auto flushed = platform::FlushTogether(files); !flushed) {
            const std::string old = steps.empty() ? std::string() : steps.front()->Names.Old;
            return platform::Error{flushed.code(), old, "cannot be written: " + flushed.error().Text};
        }
        std::set<const platform::TFolder*> folders;
        for (auto& step : steps) {
            if (step->Left || !PlaceRename(*step))
                continue;
            const TRenamePlaces& p = step->Places;
            folders.insert({p.Old.Folder, p.NewMap.Folder, p.Image.Folder, p.NewImage.Folder});
        }
        for (const platform::TFolder* folder : folders)
            folder->Sync();
        platform::Result<void> outcome;
        for (auto& step : steps) {
            platform::Result<bool> told = TellRename(*step, guard_, host_);
            if (!told && outcome)
                outcome = told.error();
            else if (told && told.value())
                ++proceeded_;
        }
        return outcome;
    }

    int Proceeded() const { return proceeded_; }

private:
    TWriteGuard& guard_;
    ICommandHost& host_;
    std::vector<std::unique_ptr<TRenameStep>> steps_;
    std::set<std::pair<platform::TFileId, std::string>> touched_;
    int proceeded_ = 0;
};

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
    TSaveBatch batch(guard, SavedAndReread(host, proceeded));
    for (auto& row : rows) {
        if (!row->Checked)
            continue;
        // The map name is line 2 as the row read it.
        std::string name(row->Texts[mapfiles::colMapName]);
        if (!RemoveFileExtension(name))
            continue;
        platform::Result<void> added = AddEdited(*row, batch, [](TMapRow& r) {
            std::string n(r.Data.Lines[MapNameLine]);
            RemoveFileExtension(n);
            r.Data.Lines.Set(MapNameLine, n);
        });
        if (!added)
            return batch.Stop(added.error());
    }
    if (auto committed = batch.Commit(); !committed)
        return committed;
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
    TSaveBatch batch(guard, SavedAndReread(host, proceeded));
    std::size_t k = 0;
    for (auto& row : rows) {
        if (!row->Checked)
            continue;
        const std::string& newName = (*lines)[k++];
        if (auto added =
                AddEdited(*row, batch, [&newName](TMapRow& r) { r.Data.Lines.Set(MapNameLine, newName); });
            !added)
            return batch.Stop(added.error());
    }
    if (auto committed = batch.Commit(); !committed)
        return committed.error();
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
    std::vector<std::string> maps;
    maps.reserve(marked.size());
    for (const TMapRow* row : marked)
        maps.push_back(row->Data.MapFileName);
    guard.ExpectChanges(maps);
    TRenameGroup group(guard, host);
    for (TMapRow* row : marked) {
        if (auto added = group.Add(*row); !added)
            return added.error();
    }
    if (auto ran = group.Run(); !ran)
        return ran.error();
    host.Log("Maps proceeded: " + std::to_string(group.Proceeded()));
    return TListUpdate::RowsReread;
}

} // namespace velmora
