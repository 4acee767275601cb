#include "operations/PlainCopies.h"

#include "engine/tasks/Validation.h"
#include "mapfiles/MapItem.h"
#include "mapfiles/MapSave.h"
#include "operations/FieldEdits.h"
#include "operations/MapListLoad.h"
#include "operations/NameOperations.h"
#include "operations/NotLoadedRows.h"
#include "operations/RowReload.h"
#include "operations/WriteGuard.h"
#include "platform/Files.h"
#include "platform/Names.h"

#include <algorithm>

namespace velmora {
namespace {

// One of the files that HasDuplicates finds twice, to name it.
std::string FirstRepeated(const std::vector<std::string>& files) {
    std::vector<const std::string*> sorted;
    sorted.reserve(files.size());
    for (const auto& f : files)
        sorted.push_back(&f);
    const auto less = [](const std::string* a, const std::string* b) {
        return platform::AsciiCompareAsLower(*a, *b) < 0;
    };
    std::sort(sorted.begin(), sorted.end(), less);
    for (std::size_t i = 1; i < sorted.size(); ++i)
        if (platform::AsciiCompareAsLower(*sorted[i - 1], *sorted[i]) == 0)
            return *sorted[i];
    return files.empty() ? std::string() : files.front();
}

} // namespace

platform::Result<void> JustCopy(TMapRows& rows, std::string& currentDir, ICommandHost& host) {
    if (rows.empty())
        return {};
    SkipRowsNotLoaded(rows, host);
    const TCopyLayout layout(rows);
    int copied = 0;
    int rewritten = 0;
    if (ChooseCopyFolder("Where to copy map files", currentDir, host)) {
        if (!RequireDestinationOutsideSources(rows, currentDir, host))
            return {};
        const auto targetOf = [&](const TMapRow& row) {
            return !row.Checked
                       ? std::string()
                       : platform::JoinPath(layout.TargetDir(currentDir, row.Texts[mapfiles::colMapPath]),
                                            row.Texts[mapfiles::colMapFile]);
        };
        if (!RequireDistinctTargets(rows, targetOf, host))
            return {};
        TWriteGuard guard({currentDir}, {}, host, TGuardRoots::Only);
        TFolderScope sources(FoldersBeingProcessed(rows, host));
        for (const auto& row : rows) {
            if (!row->Checked || !MapReachedInside(sources, *row, host))
                continue;
            const std::string dir = layout.TargetDir(currentDir, row->Texts[mapfiles::colMapPath]);
            const std::string target = platform::JoinPath(dir, row->Texts[mapfiles::colMapFile]);
            const std::optional<TFilePlace> place = ReachCopyTarget(guard, dir, target, host);
            if (!place)
                continue;
            const bool existed = place->Exists();
            const TRowLines held(*row);
            if (!held)
                return held.Read();
            if (auto kept = guard.BeforeChange(*place); !kept)
                return kept;
            if (auto saved = mapfiles::SaveMapLines(row->Data.Lines, *place->Folder, place->Name); !saved)
                return saved;
            guard.AfterChange(*place);
            host.Log(target + " - ok");
            ++copied;
            rewritten += existed ? 1 : 0;
        }
    }
    host.Log("Maps copied: " + std::to_string(copied));
    host.Log("Files rewriten: " + std::to_string(rewritten));
    return {};
}

platform::Result<bool> CopyMapsToImageDirs(TMapRows& rows, std::vector<std::string>& copies,
                                           ICommandHost& host, const std::vector<std::string>& folders) {
    copies.clear();
    SkipRowsNotLoaded(rows, host);
    if (!RequireMarkedCorrect(rows, host))
        return false;
    std::vector<std::string> targets;
    for (const auto& row : rows)
        if (row->Checked && row->Texts[mapfiles::colImageFound] == "yes")
            targets.push_back(
                platform::JoinPath(row->Texts[mapfiles::colImagePath], row->Texts[mapfiles::colMapFile]));
    std::vector<std::string> outside;
    if (!ConfirmFilesOutside(targets, folders,
                             "These copies would be written outside the folders being processed. Write them?",
                             "Some copies would be written outside the folders being processed. Stopped.",
                             host, &outside))
        return false;
    TWriteGuard guard(folders, {}, host);
    guard.AllowOutside(outside);
    int proceeded = 0;
    int rewritten = 0;
    TFolderScope sources(FoldersBeingProcessed(rows, host));
    for (const auto& row : rows) {
        if (!row->Checked || row->Texts[mapfiles::colImageFound] != "yes" ||
            !MapReachedInside(sources, *row, host))
            continue;
        const std::string target =
            platform::JoinPath(row->Texts[mapfiles::colImagePath], row->Texts[mapfiles::colMapFile]);
        const platform::Result<TFilePlace> place = guard.Place(target);
        if (!place) {
            host.Log(target + " - " + place.error().Text + ", not written");
            host.Failed(target, place.error().Text);
            continue;
        }
        // An image in the map's own folder would make the copy the map file itself, rewritten.
        const platform::Result<platform::TFileStamp> there = place.value().Folder->Stamp(place.value().Name);
        if (there && there.value().Device == row->Data.Stamp.Device &&
            there.value().Inode == row->Data.Stamp.Inode)
            continue;
        const bool existed = place.value().Exists();
        const TRowLines held(*row);
        if (!held)
            return held.error();
        if (auto kept = guard.BeforeChange(place.value()); !kept)
            return kept.error();
        if (auto saved = mapfiles::SaveMapLines(row->Data.Lines, *place.value().Folder, place.value().Name);
            !saved)
            return saved.error();
        guard.AfterChange(place.value());
        host.Log(target + " - ok");
        copies.push_back(target);
        ++proceeded;
        rewritten += existed ? 1 : 0;
    }
    host.Log("Maps proceeded: " + std::to_string(proceeded));
    host.Log("Files rewriten: " + std::to_string(rewritten));
    return true;
}

platform::Result<TListUpdate> CopyToImagesAndGo(TMapRows& rows, TDirList& dirsInUse, ICommandHost& host,
                                                const std::vector<std::string>& folders) {
    if (rows.empty())
        return TListUpdate::None;
    std::vector<std::string> copies;
    const platform::Result<bool> copied = CopyMapsToImageDirs(rows, copies, host, folders);
    if (!copied)
        return copied.error();
    if (!copied.value())
        return TListUpdate::None;
    rows.clear();
    std::vector<TRowLoad> loads;
    loads.reserve(copies.size());
    for (auto& path : copies)
        loads.push_back({nullptr, std::move(path)});
    LogLoadFailures(LoadRows(rows, std::move(loads)), host);
    WriteLoadSummary(rows, dirsInUse, host);
    return TListUpdate::ListReplaced;
}

platform::Result<void> CopyToImagesAndStay(TMapRows& rows, ICommandHost& host,
                                           const std::vector<std::string>& folders) {
    if (rows.empty())
        return {};
    std::vector<std::string> copies;
    const platform::Result<bool> copied = CopyMapsToImageDirs(rows, copies, host, folders);
    if (!copied)
        return copied.error();
    return {};
}

std::optional<TImageCopyPairs> PrepareImageCopy(TMapRows& rows, ICommandHost& host) {
    return PrepareImageCopy(rows, host, MarkedMapFolders(rows));
}

std::optional<TImageCopyPairs> PrepareImageCopy(TMapRows& rows, ICommandHost& host,
                                                const std::vector<std::string>& folders) {
    SkipRowsNotLoaded(rows, host);
    for (const auto& row : rows) {
        if (!row->Checked)
            continue;
        if (!row->Data.Correct) {
            LogStop(host, "Some of marked maps are not correct. Stopped.", row->Data.MapFileName,
                    "not correct: its image is not found");
            return std::nullopt;
        }
        if (platform::AsciiEqual(mapfiles::GetImageDir(row->Texts, row->Data),
                                 row->Texts[mapfiles::colMapPath])) {
            LogStop(host,
                    "Some of marked maps have already map and image files in the same directory. Stopped.",
                    row->Data.MapFileName, "its image is already in its folder");
            return std::nullopt;
        }
    }
    TImageCopyPairs pairs;
    pairs.Folders = folders;
    int existing = 0;
    for (const auto& row : rows) {
        if (!row->Checked)
            continue;
        const std::string& name = row->Texts[mapfiles::colImageName];
        std::string source = platform::JoinPath(mapfiles::GetImageDir(row->Texts, row->Data), name);
        std::string target = platform::JoinPath(row->Texts[mapfiles::colMapPath], name);
        existing += platform::PathExists(target) ? 1 : 0;
        host.Log(source + " -> " + target);
        pairs.Sources.push_back(std::move(source));
        pairs.Targets.push_back(std::move(target));
    }
    if (tolva::HasDuplicates(pairs.Targets)) {
        LogStop(host, "Output files list has duplicates. Stopped.", FirstRepeated(pairs.Targets),
                "two marked maps would get this image");
        return std::nullopt;
    }
    if (tolva::HasDuplicates(pairs.Sources)) {
        LogStop(host, "Input files list has duplicates. Stopped.", FirstRepeated(pairs.Sources),
                "two marked maps name this image");
        return std::nullopt;
    }
    // Only regular files are read, and only a regular file is replaced: a link in a collection must not
    // carry the copy onto a file elsewhere, nor a device or a pipe be read.
    for (std::size_t i = 0; i < pairs.Sources.size(); ++i) {
        if (!platform::IsRegularFile(pairs.Sources[i])) {
            LogStop(host, "Some images are not regular files. Stopped.", pairs.Sources[i],
                    "not a regular file");
            return std::nullopt;
        }
        if (platform::NameExists(pairs.Targets[i]) && !platform::IsPlainRegularFile(pairs.Targets[i])) {
            LogStop(host, "Some images are not regular files. Stopped.", pairs.Targets[i],
                    "exists and is not a regular file; it is not replaced");
            return std::nullopt;
        }
    }
    if (!ConfirmFilesOutside(pairs.Sources, folders,
                             "These image files lie outside the folders being processed. Copy them?",
                             OutsideImagesStop, host, &pairs.ConfirmedOutside))
        return std::nullopt;
    if (existing > 0 && !host.AskYesNo(std::to_string(existing) + " file(s) will be rewriten. Continue?")) {
        host.Failed(pairs.Targets.front(), "existing images are not replaced without Yes");
        return std::nullopt;
    }
    return pairs;
}

platform::Result<void> CopyImages(TMapRows& rows, ICommandHost& host, const TImageCopyPath& path) {
    return CopyImages(rows, host, path, MarkedMapFolders(rows));
}

platform::Result<void> CopyImages(TMapRows& rows, ICommandHost& host, const TImageCopyPath& path,
                                  const std::vector<std::string>& folders) {
    if (rows.empty())
        return {};
    {
        // The copies are written into the maps' folders: what a killed copy left there goes first, also
        // when this copy is then refused.
        TWriteGuard cleanup(folders, MarkedMapFolders(rows), host);
    }
    if (auto pairs = PrepareImageCopy(rows, host, folders))
        return path(std::move(*pairs));
    return {};
}

platform::Result<bool> CopyImagesByShell(TMapRows& rows, const TImageCopyPairs& pairs, ICommandHost& host,
                                         IShellCopyFollower* follower) {
    SkipRowsNotLoaded(rows, host);
    host.Log("Copying " + std::to_string(pairs.Targets.size()) + " files...");
    std::vector<std::string> dirs = MarkedMapFolders(rows);
    for (const auto& t : pairs.Targets)
        dirs.push_back(platform::PathDir(t));
    std::vector<std::string> roots = pairs.Folders;
    roots.insert(roots.end(), dirs.begin(), dirs.end());
    TWriteGuard guard(roots, dirs, host);
    guard.AllowOutside(pairs.ConfirmedOutside);
    // Every file is reached through its folder before anything is copied; the copy reads and writes the
    // files so reached.
    std::vector<TFilePlace> sources, targets;
    for (std::size_t i = 0; i < pairs.Sources.size() && i < pairs.Targets.size(); ++i) {
        for (const auto& [path, places] :
             {std::pair{&pairs.Sources[i], &sources}, std::pair{&pairs.Targets[i], &targets}}) {
            platform::Result<TFilePlace> place = guard.Place(*path);
            if (!place) {
                host.Log(*path + " - " + place.error().Text);
                host.Log("Task was not finished. Map files was not changed.");
                host.Failed(*path, place.error().Text);
                return false;
            }
            places->push_back(std::move(place.value()));
        }
    }
    for (const auto& target : targets) {
        if (auto kept = guard.BeforeChange(target); !kept) {
            host.Log(target.Path() + " - " + kept.error().Text);
            host.Log("Task was not finished. Map files was not changed.");
            host.Failed(target.Path(), kept.error().Text);
            return false;
        }
    }
    // Kept apart: the copy takes the places.
    const std::vector<TFilePlace> written = targets;
    const auto copied = ShellCopyFiles(std::move(sources), std::move(targets), follower);
    for (const auto& target : written)
        guard.AfterChange(target);
    if (!copied) {
        const std::string& error = copied.error().Text;
        if (!error.empty())
            host.Log(error);
        host.Log("Task was not finished. Map files was not changed.");
        host.Failed(pairs.Targets.front(), error.empty() ? "the copy was cancelled" : error);
        return false;
    }
    for (auto& row : rows) {
        if (!row->Checked)
            continue;
        if (auto removed = RemoveImagePath(*row, guard); !removed)
            return removed.error();
        host.Log(row->Data.MapFileName + " - image path removed");
        if (auto reread = ReloadRow(*row); !reread)
            return reread.error();
    }
    host.Log(std::to_string(pairs.Sources.size()) + " files copied.");
    return true;
}

} // namespace velmora
