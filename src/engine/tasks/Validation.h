#pragma once

// Validation: two parallel lists of source and destination paths become copy tasks, one per pair of
// source drive and destination drive, with the files below ctDontLessThan in a task of their own.

#include <string>
#include <vector>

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

// The engine's program-wide lists; main thread only, one validation at a time.

/// The pairs to copy: entry i of InputFiles.Files goes to entry i of OutputFiles.Files. Filled by the
/// caller, read by validation.
extern TUserFileList InputFiles;
extern TUserFileList OutputFiles;
/// The groups of a validation run, element g of one with element g of the other; empty again when
/// validation returns.
extern TUserFiles InputGroups;
extern TUserFiles OutputGroups;
/// The tasks of the last successful validation; after a failed one they must not be used.
extern std::vector<TFileCopyTask> CopyTasks;
/// When set, no small-files task is formed.
extern bool NoSmallFilesTask;
/// The reason of the last failed validation.
extern std::string ValidationError;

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

/// Checks InputFiles and OutputFiles and builds CopyTasks: groups by source drive in ascending order,
/// within each by destination drive, files in list order, the small-files task last. On failure
/// ValidationError says why.
bool ValidateFileLists(const TDriveParts& drives);
bool ValidateFileLists();

} // namespace tolva
