#include "engine/tasks/Validation.h"

#include <algorithm>
#include <map>
#include <optional>

#include "mapfiles/PathTests.h"
#include "platform/Files.h"
#include "platform/FolderHandle.h"
#include "platform/Names.h"
#include "platform/PathKind.h"
#include "platform/RawFile.h"

namespace tolva {

namespace {

TValidated Refused(std::string error) {
    TValidated result;
    result.Error = std::move(error);
    return result;
}

TValidated RefusedFile(std::string error) {
    TValidated result = Refused(std::move(error));
    result.FileRefused = true;
    return result;
}

TValidated Cancelled() {
    TValidated result;
    result.Cancelled = true;
    return result;
}

// A destination is replaced only when it is a regular file or a link (the link itself, never what it
// points to); a folder, a device, a FIFO or a socket under its name is no file a copy may take the place
// of. Nothing under the name passes too, and so does a name the system cannot look at now: the copy
// then fails on it and names it.
bool MayReplace(platform::TEntryKind kind) {
    return kind != platform::TEntryKind::Folder && kind != platform::TEntryKind::Other;
}

// Whether a copied tree's destination lies inside the tree itself, by the folders' identities: links and
// ".." in either path's text change nothing.
std::optional<std::string> FolderIntoItself(const std::vector<TValidation::TFolderPair>& folders) {
    for (const auto& pair : folders) {
        const auto source = platform::TFolder::Open(pair.Source);
        if (!source)
            continue; // a source that cannot be opened copies nothing into anything
        const auto above = platform::FoldersAbove(pair.Dest);
        if (!above)
            continue;
        const auto& chain = above.value();
        if (std::find(chain.begin(), chain.end(), source.value().Id()) != chain.end())
            return "Destination inside its source folder: " + pair.Dest + " is in " + pair.Source;
    }
    return std::nullopt;
}

// The sources of a validation that have more than one name, each with the task and destination its
// first name went to, so that a later name of the same file becomes a hard link instead of a second copy.
class TLinkedSources {
public:
    // The destination of an earlier name of the file that goes into target, if there is one; otherwise
    // the file is noted as going to dest in target.
    std::optional<std::string> EarlierCopy(const platform::TRegularFile& file, const TFileCopyTask& target,
                                           const std::string& dest) {
        if (file.Links < 2 || file.Inode == 0)
            return std::nullopt;
        const platform::TFileId id{file.Device, file.Inode};
        const auto [it, added] = firsts_.try_emplace(id, TFirst{&target, dest});
        // A name that goes into another task (another destination disk) is copied on its own.
        if (added || it->second.Task != &target)
            return std::nullopt;
        return it->second.Dest;
    }
    // The task object target is used for another group from now on.
    void Forget(const TFileCopyTask& target) {
        std::erase_if(firsts_, [&target](const auto& entry) { return entry.second.Task == &target; });
    }

private:
    struct TFirst {
        const TFileCopyTask* Task;
        std::string Dest;
    };
    std::map<platform::TFileId, TFirst> firsts_;
};

// One task per pair of groups, the small files in one task after them. Element g of sourceGroups
// goes with element g of destGroups.
TValidated BuildTasks(const TUserFiles& sourceGroups, const TUserFiles& destGroups, const TValidation& input,
                      const TDriveParts& drives) {
    TValidated result;
    TFileCopyTask small;
    small.Settings = input.Settings;
    const platform::TKeptAttributes& keep = input.Settings.ctPreserve;
    TLinkedSources linked;
    for (size_t g = 0; g < sourceGroups.size(); ++g) {
        const auto& sources = sourceGroups[g].Files;
        const auto& dests = destGroups[g].Files;
        TFileCopyTask task;
        task.Settings = input.Settings;
        for (size_t j = 0; j < sources.size(); ++j) {
            if (input.CancelRequested && input.CancelRequested())
                return Cancelled();
            const std::string& src = sources[j];
            const std::string& dst = dests[j];
            // One look at a source answers for the usual one, a regular file, and gives its size: a copy
            // of many small files pays for every question asked of each before the first byte moves.
            // The others are asked only of a source that is not one.
            const auto facts = platform::RegularFileFacts(src);
            if (!facts) {
                if (!mapfiles::ShellPathExists(src) || mapfiles::ShellPathIsDir(src))
                    return Refused("File not found: " + src);
                // A FIFO would block its reader for good, and a device or socket has no size to plan.
                return Refused("Not a regular file: " + src);
            }
            // The same file by another spelling (a link, "..", letter case on a case-blind disk) would
            // be truncated as a destination before it is read as a source.
            // The cheap name test first: the file system is asked about letter case only for names that
            // differ in it alone, and about the files themselves only when the destination exists.
            if (src == dst || (platform::AsciiCompareAsLower(src, dst) == 0 && drives.FoldsCase(dst)))
                return Refused("Source and destination are the same file: " + src);
            const auto kind = platform::PathKind(dst);
            const platform::TEntryKind destKind = kind ? kind.value() : platform::TEntryKind::None;
            if (!MayReplace(destKind))
                return RefusedFile("Not a regular file: " + dst);
            if (destKind != platform::TEntryKind::None && platform::IsSameExistingFile(src, dst))
                return Refused("Source and destination are the same file: " + src);
            TFileListRecord r;
            r.Source = src;
            r.Dest = dst;
            r.Size = facts->Size;
            r.Sparse = keep.Holes && facts->Sparse;
            // The default planner packs small files into the blocks of their drive's task, which beats
            // copying them one by one through the system copy; the classic plan gives them their own.
            const bool smallTask = !input.NoSmallFilesTask && input.Settings.ctPlanner == kPlannerClassic;
            TFileCopyTask& target = smallTask && r.Size < input.Settings.ctDontLessThan ? small : task;
            if (keep.HardLinks) {
                if (auto earlier = linked.EarlierCopy(*facts, target, dst)) {
                    target.HardLinks.push_back({std::move(*earlier), dst});
                    continue;
                }
            }
            target.TotalSize += r.Size;
            target.FileList.push_back(std::move(r));
        }
        linked.Forget(task);
        if (!task.FileList.empty()) {
            task.TaskId = static_cast<int32_t>(result.Tasks.size());
            task.SourceRoot = sourceGroups[g].Root;
            task.DestRoot = destGroups[g].Root;
            result.Tasks.push_back(std::move(task));
        }
    }
    if (!small.FileList.empty()) {
        small.SmallFiles = true;
        small.TaskId = static_cast<int32_t>(result.Tasks.size());
        small.Profile.BlockCount = 0;
        small.Profile.BlockSize = 0;
        result.Tasks.push_back(std::move(small));
    }
    result.Ok = true;
    return result;
}

} // namespace

bool HasDuplicates(const std::vector<std::string>& list) {
    std::vector<const std::string*> sorted;
    sorted.reserve(list.size());
    for (const auto& s : list)
        sorted.push_back(&s);
    std::sort(sorted.begin(), sorted.end(), [](const std::string* a, const std::string* b) {
        return platform::AsciiCompareAsLower(*a, *b) < 0;
    });
    for (size_t i = 1; i < sorted.size(); ++i) {
        if (platform::AsciiCompareAsLower(*sorted[i - 1], *sorted[i]) == 0)
            return true;
    }
    return false;
}

bool HasDuplicates(const std::vector<std::string>& list, const TDriveParts& drives) {
    // Each entry's key is the text the file system matches it by; files of one folder share the
    // answer, so each folder is asked once.
    std::map<std::string, bool> folds;
    std::vector<std::string> keys;
    keys.reserve(list.size());
    for (const auto& s : list) {
        const std::string dir = platform::PathDir(s);
        auto it = folds.find(dir);
        if (it == folds.end())
            it = folds.emplace(dir, drives.FoldsCase(s)).first;
        keys.push_back(it->second ? platform::AsciiLowerString(s) : s);
    }
    std::sort(keys.begin(), keys.end());
    return std::adjacent_find(keys.begin(), keys.end()) != keys.end();
}

void FindCommonDir(TUserFileList& group, const TDriveParts& drives) {
    group.CommonDir = group.Drive;
    if (group.Files.empty())
        return;
    std::vector<std::vector<std::string>> parts;
    parts.reserve(group.Files.size());
    size_t n = SIZE_MAX;
    for (const auto& f : group.Files) {
        parts.push_back(drives.PathParts(f));
        n = std::min(n, parts.back().size());
    }
    for (size_t a = 1; a < n; ++a) {
        const std::string& first = parts[0][a];
        bool same = std::all_of(parts.begin(), parts.end(),
                                [&](const auto& p) { return drives.Compare(p[a], first) == 0; });
        if (!same)
            break;
        group.CommonDir = drives.Join(group.CommonDir, first);
    }
}

void SplitByDrive(const TUserFileList& keys, const TUserFileList& others, TUserFiles& keyGroups,
                  TUserFiles& otherGroups, const TDriveParts& drives) {
    std::vector<std::string> driveOf;
    driveOf.reserve(keys.Files.size());
    std::vector<std::string> found; // each drive in the form first met
    for (const auto& f : keys.Files) {
        driveOf.push_back(drives.DrivePart(f));
        const std::string& d = driveOf.back();
        if (std::none_of(found.begin(), found.end(),
                         [&](const std::string& x) { return drives.Compare(x, d) == 0; }))
            found.push_back(d);
    }
    std::stable_sort(found.begin(), found.end(),
                     [&](const std::string& a, const std::string& b) { return drives.Compare(a, b) < 0; });
    for (const auto& d : found) {
        TUserFileList keyGroup, otherGroup;
        for (size_t k = 0; k < keys.Files.size(); ++k) {
            if (drives.Compare(driveOf[k], d) == 0) {
                keyGroup.Files.push_back(keys.Files[k]);
                otherGroup.Files.push_back(others.Files[k]);
            }
        }
        keyGroup.Drive = d;
        FindCommonDir(keyGroup, drives);
        if (!others.CommonDir.empty())
            otherGroup.CommonDir = others.CommonDir;
        keyGroups.push_back(std::move(keyGroup));
        otherGroups.push_back(std::move(otherGroup));
    }
}

TValidated ValidateFileLists(const TValidation& input, const TDriveParts& drives) {
    if (input.Sources.size() != input.Dests.size())
        return Refused("Input file does not match output file.");
    if (HasDuplicates(input.Sources, drives))
        return Refused("Input files has duplicates.");
    if (HasDuplicates(input.Dests, drives))
        return Refused("Output files has duplicates.");
    if (auto intoItself = FolderIntoItself(input.Folders))
        return RefusedFile(std::move(*intoItself));
    TUserFileList inputFiles, outputFiles;
    inputFiles.Files = input.Sources;
    outputFiles.Files = input.Dests;
    // First by source drive, then each of those groups by destination drive.
    TUserFiles sourceGroups, destGroups;
    SplitByDrive(inputFiles, outputFiles, sourceGroups, destGroups, drives);
    TUserFiles inputGroups, outputGroups;
    for (size_t g = 0; g < sourceGroups.size(); ++g)
        SplitByDrive(destGroups[g], sourceGroups[g], outputGroups, inputGroups, drives);
    for (auto& group : inputGroups)
        group.Root = group.CommonDir;
    for (auto& group : outputGroups)
        group.Root = group.CommonDir;
    return BuildTasks(inputGroups, outputGroups, input, drives);
}

TValidated ValidateFileLists(const TValidation& input) {
    return ValidateFileLists(input, *NativeDriveParts());
}

} // namespace tolva
