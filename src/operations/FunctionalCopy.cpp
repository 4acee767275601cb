#include "operations/FunctionalCopy.h"

#include "mapfiles/MapSave.h"
#include "mapfiles/PathTests.h"
#include "operations/ListChecks.h"
#include "operations/MapListLoad.h"
#include "operations/NotLoadedRows.h"
#include "operations/RowReload.h"
#include "platform/Files.h"
#include "platform/Names.h"
#include "platform/RawFile.h"

#include <algorithm>
#include <cerrno>

namespace velmora {
namespace {

constexpr std::size_t ImageLine = 2;

bool AnyMarked(const TMapRows& rows) {
    for (const auto& row : rows)
        if (row->Checked)
            return true;
    return false;
}

// The copy names its image where it was found: next to the source map file, by full path. False, logged,
// when that path cannot be written in the map's encoding; the map is then not copied.
bool PointImageLineAtFoundImage(TMapRow& row, ICommandHost& host) {
    if (row.Texts[mapfiles::colImageNear] != "yes" || row.Data.Lines.size() <= ImageLine)
        return true;
    const platform::Result<void> set = mapfiles::SetPathLine(
        row.Data.Lines, ImageLine,
        platform::JoinPath(row.Texts[mapfiles::colMapPath], row.Texts[mapfiles::colImageName]));
    if (set)
        return true;
    const std::string reason = "its image path " + set.error().Text + ", not copied";
    host.Log(row.Data.MapFileName + " - " + reason);
    host.Failed(row.Data.MapFileName, reason);
    return false;
}

struct TCopyCounts {
    int Proceeded = 0;
    int Rewritten = 0;
};

// Writes the row's lines to target; "existed" tells whether a file was replaced.
platform::Result<void> WriteCopy(const TMapRow& row, const TFilePlace& target, TCopyCounts& counts) {
    const bool existed = target.Exists();
    if (auto saved = mapfiles::SaveMapLines(row.Data.Lines, *target.Folder, target.Name); !saved)
        return saved;
    ++counts.Proceeded;
    if (existed)
        ++counts.Rewritten;
    return {};
}

void LogCounts(const TCopyCounts& counts, ICommandHost& host) {
    host.Log("Maps proceeded: " + std::to_string(counts.Proceeded));
    host.Log("Files rewriten: " + std::to_string(counts.Rewritten));
}

platform::Result<TListUpdate> RereadMarkedCorrect(TMapRows& rows) {
    for (auto& row : rows)
        if (row->Checked && row->Data.Correct)
            if (auto reread = ReloadRow(*row); !reread)
                return reread.error();
    return TListUpdate::RowsReread;
}

bool RequireUniqueMapFileNames(const TMapRows& rows, ICommandHost& host) {
    const TMapRow* repeated = nullptr;
    if (MapFileNamesUnique(rows, &repeated))
        return true;
    LogStop(host, "Map file names are not unique. Stopped.", repeated ? repeated->Data.MapFileName : "",
            "another marked map has the same file name");
    return false;
}

} // namespace

TCopyLayout::TCopyLayout(const TMapRows& rows) {
    // Folders that differ only in letter case are two where the file system tells them apart: each keeps
    // its own folder below the chosen one.
    std::vector<std::string> dirs;
    for (const auto& row : rows) {
        if (!row->Checked)
            continue;
        std::string dir = platform::NativeSeparators(row->Texts[mapfiles::colMapPath]);
        const auto same = [&](const std::string& held) {
            return platform::FileNamesHeedCase ? held == dir
                                               : platform::FoldedPath(held) == platform::FoldedPath(dir);
        };
        if (std::none_of(dirs.begin(), dirs.end(), same))
            dirs.push_back(std::move(dir));
    }
    single_ = dirs.size() == 1;
    if (dirs.size() > 1)
        common_ = mapfiles::CommonDirLength(dirs);
}

std::string TCopyLayout::TargetDir(const std::string& chosen, const std::string& mapDir) const {
    if (single_)
        return chosen;
    // Windows users give "C:\maps/sub" as readily as "C:\maps\sub": the common directory was found on the
    // native spelling, so the part below is cut from it too, and written the native way.
    std::string below = platform::NativeSeparators(mapDir);
    if (common_ <= 2) {
        // No common directory (beyond the root): the whole path, a drive's ":" made a name character.
        for (char& c : below)
            if (c == ':')
                c = '_';
    } else {
        below.erase(0, static_cast<std::size_t>(common_));
    }
    // The part below is joined as a relative path: a leading separator would only double the one joining it.
    const auto first = below.find_first_not_of(platform::PathSeparators);
    below = first == std::string::npos ? std::string() : below.substr(first);
    return below.empty() ? chosen : platform::JoinPath(chosen, below);
}

bool ChooseCopyFolder(const std::string& caption, std::string& currentDir, ICommandHost& host) {
    const std::string start =
        !currentDir.empty() && platform::IsDirectory(currentDir) ? currentDir : std::string();
    auto chosen = host.ChooseFolder(caption, start);
    if (!chosen)
        return false;
    currentDir = platform::AbsolutePath(*chosen);
    return true;
}

void LogStop(ICommandHost& host, const std::string& line, const std::string& path,
             const std::string& reason) {
    host.Log(line);
    host.Log(path + " - " + reason);
    host.Failed(path, reason);
}

bool MapReachedInside(TFolderScope& sources, const TMapRow& row, ICommandHost& host) {
    const std::string& map = row.Data.MapFileName;
    const platform::Result<const platform::TFolder*> folder = sources.Folder(platform::PathDir(map));
    const platform::Result<platform::TFileStamp> now =
        folder ? folder.value()->Stamp(platform::PathName(map))
               : platform::Result<platform::TFileStamp>(folder.error());
    if (now && now.value().Device == row.Data.Stamp.Device && now.value().Inode == row.Data.Stamp.Inode)
        return true;
    host.Log(map + " - lies outside the folders being processed, not copied");
    host.Failed(map, "lies outside the folders being processed, not copied");
    return false;
}

std::optional<TFilePlace> ReachCopyTarget(TWriteGuard& guard, const std::string& dir,
                                          const std::string& target, ICommandHost& host) {
    const platform::Result<const platform::TFolder*> folder = guard.MakeFolder(dir);
    if (folder && platform::PathDir(target) == dir && platform::IsLeafName(platform::PathName(target)))
        return TFilePlace{folder.value(), platform::PathName(target)};
    if (folder || folder.code() == EXDEV || folder.code() == ELOOP) {
        host.Log(target + " - lies outside the chosen folder, not written");
        host.Failed(target, "lies outside the chosen folder, not written");
    } else if (folder.code() == platform::LockGivenUpError) {
        host.Log(target + " - not written: " + folder.error().Text);
        host.Failed(target, folder.error().Text);
    } else {
        host.Log(target + " - could not create directory");
        host.Failed(target, "could not create directory");
    }
    return std::nullopt;
}

bool RequireDestinationOutsideSources(const TMapRows& rows, const std::string& chosen, ICommandHost& host) {
    const std::string realChosen = platform::ResolvedPath(chosen);
    if (realChosen.empty())
        return true; // made below; it can hold no map yet
    for (const auto& row : rows) {
        if (!row->Checked)
            continue;
        const std::string source = platform::ResolvedPath(platform::PathDir(row->Data.MapFileName));
        if (source == realChosen || platform::IsBelowFolder(realChosen, source)) {
            LogStop(host, "The chosen folder is a folder of the marked maps or lies inside one. Stopped.",
                    row->Data.MapFileName,
                    "the chosen folder " + chosen + " is its folder or lies inside it");
            return false;
        }
    }
    return true;
}

bool RequireDistinctTargets(const TMapRows& rows, const std::function<std::string(const TMapRow&)>& targetOf,
                            ICommandHost& host) {
    struct TTarget {
        std::string Folded;
        std::string Path;
        const TMapRow* Row;
    };
    std::vector<TTarget> targets;
    targets.reserve(rows.size());
    for (const auto& row : rows) {
        std::string path = targetOf(*row);
        if (!path.empty())
            targets.push_back({platform::FoldedPath(path), std::move(path), row.get()});
    }
    // Stable: of two rows the one higher in the list is named as the first.
    std::stable_sort(targets.begin(), targets.end(),
                     [](const TTarget& a, const TTarget& b) { return a.Folded < b.Folded; });
    for (std::size_t i = 1; i < targets.size(); ++i) {
        const TTarget& first = targets[i - 1];
        const TTarget& second = targets[i];
        if (first.Folded != second.Folded)
            continue;
        LogStop(host, "Two marked maps would be copied to one file. Stopped.", second.Row->Data.MapFileName,
                "its copy " + second.Path + " and the copy of " + first.Row->Data.MapFileName + ", " +
                    first.Path + ", would be one file");
        return false;
    }
    return true;
}

bool RequireMarkedCorrect(const TMapRows& rows, ICommandHost& host) {
    for (const auto& row : rows) {
        if (row->Checked && !row->Data.Correct) {
            LogStop(host, "Some of marked maps are not correct. Stopped.", row->Data.MapFileName,
                    "not correct: its image is not found");
            return false;
        }
    }
    return true;
}

platform::Result<bool> MakeFunctionalCopy(TMapRows& rows, std::string& currentDir, ICommandHost& host) {
    if (!AnyMarked(rows)) {
        host.Log("No maps marked.");
        return false;
    }
    const TCopyLayout layout(rows);
    TCopyCounts counts;
    if (ChooseCopyFolder("Where to place copies of map files", currentDir, host)) {
        if (!RequireDestinationOutsideSources(rows, currentDir, host))
            return false;
        const auto targetOf = [&](const TMapRow& row) {
            return !row.Checked || !row.Data.Correct
                       ? std::string()
                       : platform::JoinPath(layout.TargetDir(currentDir, row.Texts[mapfiles::colMapPath]),
                                            row.Texts[mapfiles::colMapFile]);
        };
        if (!RequireDistinctTargets(rows, targetOf, host))
            return false;
        TWriteGuard guard({currentDir}, {}, host, TGuardRoots::Only);
        TFolderScope sources(FoldersBeingProcessed(rows, host));
        for (auto& row : rows) {
            if (!row->Checked || !row->Data.Correct || !MapReachedInside(sources, *row, host))
                continue;
            const TRowLines held(*row);
            if (!held)
                return held.error();
            if (!PointImageLineAtFoundImage(*row, host))
                continue;
            const std::string dir = layout.TargetDir(currentDir, row->Texts[mapfiles::colMapPath]);
            const std::string target = targetOf(*row);
            const std::optional<TFilePlace> place = ReachCopyTarget(guard, dir, target, host);
            if (!place)
                continue;
            if (auto kept = guard.BeforeChange(*place); !kept)
                return kept.error();
            if (auto written = WriteCopy(*row, *place, counts); !written)
                return written.error();
            guard.AfterChange(*place);
            host.Log(target + " - ok");
        }
    }
    LogCounts(counts, host);
    return true;
}

platform::Result<bool> MakeFlatCopy(TMapRows& rows, std::string& currentDir, ICommandHost& host) {
    if (!ChooseCopyFolder("Where to place copies of map files", currentDir, host))
        return true;
    if (!RequireDestinationOutsideSources(rows, currentDir, host))
        return false;
    const auto targetOf = [&](const TMapRow& row) {
        return !row.Checked || !row.Data.Correct
                   ? std::string()
                   : platform::JoinPath(currentDir, row.Texts[mapfiles::colMapFile]);
    };
    if (!RequireDistinctTargets(rows, targetOf, host))
        return false;
    TCopyCounts counts;
    TWriteGuard guard({currentDir}, {}, host, TGuardRoots::Only);
    TFolderScope sources(FoldersBeingProcessed(rows, host));
    for (auto& row : rows) {
        if (!row->Checked || !row->Data.Correct || !MapReachedInside(sources, *row, host))
            continue;
        const TRowLines held(*row);
        if (!held)
            return held.error();
        if (!PointImageLineAtFoundImage(*row, host))
            continue;
        const std::string target = platform::JoinPath(currentDir, row->Texts[mapfiles::colMapFile]);
        const std::optional<TFilePlace> place = ReachCopyTarget(guard, currentDir, target, host);
        if (!place)
            continue;
        if (auto kept = guard.BeforeChange(*place); !kept)
            return kept.error();
        if (auto written = WriteCopy(*row, *place, counts); !written)
            return written.error();
        guard.AfterChange(*place);
        host.Log(target + " - ok");
    }
    LogCounts(counts, host);
    return true;
}

namespace {

// A copy command's checks and its copy: false when it was refused or the dialog cancelled.
platform::Result<bool> CheckAndCopy(TMapRows& rows, std::string& currentDir, ICommandHost& host, bool flat) {
    if (rows.empty())
        return false;
    SkipRowsNotLoaded(rows, host);
    if (!RequireMarkedCorrect(rows, host) || (flat && !RequireUniqueMapFileNames(rows, host)))
        return false;
    return flat ? MakeFlatCopy(rows, currentDir, host) : MakeFunctionalCopy(rows, currentDir, host);
}

} // namespace

platform::Result<TListUpdate> CopyAndGo(TMapRows& rows, TDirList& dirsInUse, std::string& currentDir,
                                        ICommandHost& host) {
    const platform::Result<bool> copied = CheckAndCopy(rows, currentDir, host, false);
    if (!copied || !copied.value())
        return copied ? platform::Result<TListUpdate>(TListUpdate::None) : copied.error();
    // With no folder ever chosen there is nothing to go to; walking from an empty folder name would
    // walk the whole file system from its root.
    if (currentDir.empty())
        return TListUpdate::RowsReread;
    ScanTree(rows, dirsInUse, currentDir, host);
    return TListUpdate::ListReplaced;
}

platform::Result<TListUpdate> CopyAndStay(TMapRows& rows, std::string& currentDir, ICommandHost& host) {
    const platform::Result<bool> copied = CheckAndCopy(rows, currentDir, host, false);
    if (!copied || !copied.value())
        return copied ? platform::Result<TListUpdate>(TListUpdate::None) : copied.error();
    return RereadMarkedCorrect(rows);
}

platform::Result<TListUpdate> FlatCopyAndGo(TMapRows& rows, TDirList& dirsInUse, std::string& currentDir,
                                            ICommandHost& host) {
    const platform::Result<bool> copied = CheckAndCopy(rows, currentDir, host, true);
    if (!copied || !copied.value())
        return copied ? platform::Result<TListUpdate>(TListUpdate::None) : copied.error();
    if (currentDir.empty())
        return TListUpdate::RowsReread;
    LoadList(rows, dirsInUse, TListLoad(TListLoad::TKind::Single, {currentDir}), host, false);
    host.Log("Directories with maps: " + std::to_string(CollectDirsInUse(rows, dirsInUse)));
    return TListUpdate::ListReplaced;
}

platform::Result<TListUpdate> FlatCopyAndStay(TMapRows& rows, std::string& currentDir, ICommandHost& host) {
    const platform::Result<bool> copied = CheckAndCopy(rows, currentDir, host, true);
    if (!copied || !copied.value())
        return copied ? platform::Result<TListUpdate>(TListUpdate::None) : copied.error();
    return RereadMarkedCorrect(rows);
}

} // namespace velmora
