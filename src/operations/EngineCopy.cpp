#include "operations/EngineCopy.h"

#include "engine/planning/Planning.h"
#include "engine/tasks/Validation.h"
#include "mapfiles/MapSave.h"
#include "mapfiles/Utils.h"
#include "operations/FieldEdits.h"
#include "operations/NotLoadedRows.h"
#include "operations/RowReload.h"
#include "operations/RowSave.h"
#include "operations/WriteGuard.h"
#include "platform/Files.h"

#include <exception>

namespace velmora {
namespace {

constexpr std::size_t ImageLine = 2; // the third line of a map file names its image

// The folder of each path.
std::vector<std::string> FoldersOf(const std::vector<std::string>& paths) {
    std::vector<std::string> dirs;
    dirs.reserve(paths.size());
    for (const auto& p : paths)
        dirs.push_back(platform::PathDir(p));
    return dirs;
}

// Reads the map file's lines; true when line 3 names a file lying next to the map file.
bool ImageIsNextToMap(const TFilePlace& mapFile, mapfiles::TLines& lines, platform::TFileStamp& stamp) {
    std::string bytes;
    if (!mapFile.Folder->ReadFile(mapFile.Name, bytes, &stamp).ok())
        return false;
    lines.AssignBytes(std::move(bytes));
    if (lines.size() <= ImageLine)
        return false;
    const std::string name = mapfiles::ExtractImageName(lines[ImageLine]);
    if (name.empty() || !platform::IsLeafName(name))
        return false;
    const platform::Result<platform::TFileStamp> image = mapFile.Folder->Stamp(name);
    return image.ok();
}

} // namespace

bool PlanImageCopy(const TImageCopyPairs& pairs, const tolva::EngineSettings& settings,
                   std::vector<tolva::TFileCopyTask>& tasks, ICommandHost& host) {
    tolva::TValidation validation;
    validation.Sources = pairs.Sources;
    validation.Dests = pairs.Targets;
    validation.Settings = settings;
    // Files below ctDontLessThan form a task of their own.
    validation.NoSmallFilesTask = false;
    tolva::TValidated validated = tolva::ValidateFileLists(validation);
    if (!validated.Ok) {
        host.Log("Could not create file copy task. Stopped.");
        host.Log(validated.Error);
        return false;
    }

    // Every task is planned before any map file changes: a copy that cannot be planned must not leave
    // maps naming images that will never come.
    tasks = std::move(validated.Tasks);
    std::vector<std::string> report; // shared by the copy's tasks, never cleared between them
    for (auto& task : tasks) {
        if (!tolva::BuildProfile(task, report)) {
            host.Log("Could not build file copy profile. Stopped.");
            for (const auto& line : report)
                host.Log(line);
            tasks.clear();
            return false;
        }
    }
    return true;
}

platform::Result<TCutImageLines> CutImageLines(TMapRows& rows, ICommandHost& host) {
    TCutImageLines cut;
    SkipRowsNotLoaded(rows, host);
    TWriteGuard guard(MarkedMapFolders(rows), host);
    ExpectMarkedMaps(rows, guard);
    std::vector<TMapRow*> done;
    for (auto& row : rows) {
        if (!row->Checked)
            continue;
        platform::Result<void> removed;
        std::string former;
        {
            const TRowLines held(*row);
            removed = held.Read();
            if (held) {
                former = row->Data.Lines.size() > ImageLine ? row->Data.Lines[ImageLine] : std::string_view();
                removed = RemoveImagePath(*row, guard);
            }
        }
        if (!removed) {
            for (std::size_t i = 0; i < done.size(); ++i) {
                const TRowLines held(*done[i]);
                if (!held) {
                    host.Log(platform::Describe(held.error()));
                    continue;
                }
                done[i]->Data.Lines.Set(ImageLine, cut.FormerImageLines[i]);
                if (auto saved = SaveRow(*done[i], guard); !saved)
                    host.Log(platform::Describe(saved.error()));
                else
                    host.Log(cut.MapList[i] + " - image path restored");
            }
            return removed.error();
        }
        host.Log(row->Data.MapFileName + " - image path removed");
        done.push_back(row.get());
        cut.MapList.push_back(row->Data.MapFileName);
        cut.FormerImageLines.push_back(former);
    }
    return cut;
}

void RestoreImageLines(const TCutImageLines& cut, ICommandHost& host) {
    TWriteGuard guard(FoldersOf(cut.MapList), host);
    for (std::size_t i = 0; i < cut.MapList.size() && i < cut.FormerImageLines.size(); ++i) {
        const std::string& mapFile = cut.MapList[i];
        const platform::Result<TFilePlace> place = guard.Place(mapFile);
        if (!place) {
            host.Log(platform::Describe(place.error()));
            host.Failed(mapFile, place.error().Text);
            continue;
        }
        mapfiles::TLines lines;
        platform::TFileStamp stamp;
        if (ImageIsNextToMap(place.value(), lines, stamp) || lines.size() <= ImageLine ||
            lines[ImageLine] == cut.FormerImageLines[i])
            continue;
        lines.Set(ImageLine, cut.FormerImageLines[i]);
        // One map that cannot be written must not keep the others from getting their line back.
        if (auto kept = guard.BeforeChange(place.value()); !kept) {
            host.Log(platform::Describe(kept.error()));
            host.Failed(mapFile, kept.error().Text);
            continue;
        }
        auto saved = mapfiles::SaveMapInPlace(lines, *place.value().Folder, place.value().Name, stamp);
        guard.AfterChange(place.value());
        if (!saved) {
            host.Log(platform::Describe(saved.error()));
            host.Failed(mapFile, saved.error().Text);
            continue;
        }
        host.Log(mapFile + " - image path restored");
    }
}

platform::Result<void> KeepEngineTargets(const std::vector<std::string>& targets, ICommandHost& host) {
    if (!host.Journal())
        return {};
    // The guard's locks are given back before the engine starts: its threads take none.
    TWriteGuard guard(FoldersOf(targets), host);
    guard.ExpectChanges(targets);
    for (const auto& target : targets) {
        const platform::Result<TFilePlace> place = guard.Place(target);
        if (!place)
            return place.error();
        if (auto kept = guard.BeforeChange(place.value()); !kept)
            return kept.error();
    }
    return {};
}

void RecordEngineTargets(const std::vector<std::string>& targets, ICommandHost& host) {
    if (!host.Journal())
        return;
    TWriteGuard guard(FoldersOf(targets), host);
    for (const auto& target : targets) {
        // What cannot be reached now was not recorded as changed: the undo then leaves it alone.
        if (const platform::Result<TFilePlace> place = guard.Place(target))
            guard.AfterChange(place.value());
    }
}

std::string CopyCompletionLine(int k, const std::string& taskDir, int found, std::size_t count) {
    return "File copy task " + std::to_string(k) + " (" + taskDir + ")  completed. " + std::to_string(found) +
           " of " + std::to_string(count) + " ok.";
}

} // namespace velmora
