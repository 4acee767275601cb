#pragma once

// Validation: two parallel lists of source and destination paths become copy tasks, one per pair of
// source drive and destination drive, with the files below ctDontLessThan in a task of their own.

#include <functional>
#include <string>
#include <vector>

#include "engine/settings/EngineSettings.h"
#include "engine/tasks/CopyTask.h"
#include "engine/tasks/DriveParts.h"

namespace tolva {

/// One side of a list of pairs, or one side of a group.
struct TUserFileList {
    std::vector<std::string> Files; // full paths
    std::string Drive;              // the drive part shared by the group's files; empty on the side not split
    std::string CommonDir;          // the deepest folder shared by the group's files, beginning with Drive
    std::string Root;               // CommonDir once grouping is complete: the task's SourceRoot or DestRoot
};
using TUserFiles = std::vector<TUserFileList>;

/// What a validation is given: the pairs, and the settings the tasks are to carry.
struct TValidation {
    /// Entry i of Sources goes to entry i of Dests.
    std::vector<std::string> Sources;
    std::vector<std::string> Dests;
    /// Every task carries them; with the classic planner ctDontLessThan decides which files form the
    /// small-files task, the default planner forms none.
    EngineSettings Settings;
    /// When set, no small-files task is formed.
    bool NoSmallFilesTask = false;
    /// Folders whose trees are copied, each with the folder its tree goes to: a destination that lies
    /// inside its own source folder would copy the tree into itself, growing with every run.
    struct TFolderPair {
        std::string Source;
        std::string Dest;
    };
    std::vector<TFolderPair> Folders;
    /// Asked between files: true stops the validation of a long list, which then ends Cancelled.
    std::function<bool()> CancelRequested;
};

/// The tasks of a validation, or why there are none.
struct TValidated {
    bool Ok = false;
    /// Groups by source drive in ascending order, within each by destination drive, files in list
    /// order, the small-files task last; each TaskId its index. Empty when validation failed.
    std::vector<TFileCopyTask> Tasks;
    /// Why validation failed; empty when it succeeded.
    std::string Error;
    /// The refusal concerns a file or folder on the disk that a copy may not write (a destination that
    /// is a device or a folder, a tree copied into itself), not the lists as given.
    bool FileRefused = false;
    /// CancelRequested said so before validation ended; Error is empty then.
    bool Cancelled = false;
};

/// Whether two entries are equal with letter case ignored.
bool HasDuplicates(const std::vector<std::string>& list);
/// Whether two entries name one file: equal, or equal with letter case ignored where the file system
/// that holds them matches names that way (on Windows always; on Linux only FAT, exFAT, NTFS and
/// casefolded folders, so that "x.bin" and "X.bin" are two files elsewhere).
bool HasDuplicates(const std::vector<std::string>& list, const TDriveParts& drives);

/// Splits keys by the drive part of each path, in ascending drive order; others[k] goes with keys[k].
/// Appends one group to keyGroups and one to otherGroups per drive. Each new key group gets its Drive
/// and CommonDir; each new other group gets others.CommonDir when that is set.
void SplitByDrive(const TUserFileList& keys, const TUserFileList& others, TUserFiles& keyGroups,
                  TUserFiles& otherGroups, const TDriveParts& drives);

/// The deepest folder that all of the group's paths share, starting from its Drive: that folder for
/// files in one folder, the whole path for a single file.
void FindCommonDir(TUserFileList& group, const TDriveParts& drives);

/// Checks the pairs and builds the copy tasks from them.
TValidated ValidateFileLists(const TValidation& input, const TDriveParts& drives);
TValidated ValidateFileLists(const TValidation& input);

} // namespace tolva
