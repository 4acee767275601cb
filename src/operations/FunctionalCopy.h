#pragma once

// Functional copies of calibration files: new map files written elsewhere that still work, because
// each names its image by the path at which the image was found (the full path of the image next to
// the source map file when that is where it lies). The source files and the images are never written.
//
// A functional copy keeps the folder layout of the marked maps below the chosen folder; a flat copy
// puts every copy side by side into it and so needs unique map file names. Each comes with two
// endings: "go" lists the copies' folder instead of the list, "stay" rereads the copied rows. A marked row
// whose map file failed to load is skipped first and named in the log (SkipRowsNotLoaded).

#include "operations/CommandHost.h"
#include "operations/DirList.h"
#include "operations/MapList.h"
#include "operations/WriteGuard.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

/// What a command did to the list, so that the window refreshes the right way.
enum class TListUpdate {
    None,         // rows and marks as they were
    RowsReread,   // the same rows, read again (texts and marks may have changed)
    ListReplaced, // the rows were cleared and the list built anew
};

/// Where copies of maps from several folders go below a chosen folder: the part of each map folder
/// below the folders' common directory, so that the layout is kept. Maps all in one folder go straight
/// into the chosen folder; folders with no common directory keep their whole path, a drive's ":"
/// becoming "_".
class TCopyLayout {
public:
    /// The map folders (row captions) of the marked rows.
    explicit TCopyLayout(const TMapRows& rows);
    /// The folder below chosen that takes the copies of the maps of mapDir.
    std::string TargetDir(const std::string& chosen, const std::string& mapDir) const;

private:
    bool single_ = false;
    int common_ = 0;
};

/// The folder dialog of the copy commands: opened at currentDir when that exists; on OK currentDir becomes
/// the chosen folder. False when the user cancels.
bool ChooseCopyFolder(const std::string& caption, std::string& currentDir, ICommandHost& host);

/// A copy never rewrites the maps it copies: refuses, with a line naming the map, a chosen folder that is
/// the folder of a marked map (links resolved) or lies inside one.
bool RequireDestinationOutsideSources(const TMapRows& rows, const std::string& chosen, ICommandHost& host);

/// Where a copy's target file in dir is written: dir made where missing and reached beneath the chosen
/// folder of guard, whose only folder it is. A dir that the system cannot reach beneath it (a link, "..")
/// logs "<target> - lies outside the chosen folder, not written"; one that cannot be made logs
/// "<target> - could not create directory". No value in both cases.
std::optional<TFilePlace> ReachCopyTarget(TWriteGuard& guard, const std::string& dir,
                                          const std::string& target, ICommandHost& host);

/// Whether the map file of row is still the file its lines were read from, reached beneath the folders of
/// sources: a map that is a link out of them, or one that a folder swapped for a link showed from elsewhere
/// while the list was read, is not, and its lines are not copied. Logs "<map> - lies outside the folders
/// being processed, not copied" then.
bool MapReachedInside(TFolderScope& sources, const TMapRow& row, ICommandHost& host);

/// A command stops at a map: logs line (the status-log text, such as "... Stopped."), then the map and the
/// reason as "<path> - <reason>", and tells the host that the map was refused.
void LogStop(ICommandHost& host, const std::string& line, const std::string& path, const std::string& reason);

/// Two maps whose copies would be one file stop a copy before anything is written: targetOf gives the
/// copy's path of a row (empty for a row not copied), and two paths that differ only in letter case count
/// as one, as they are on a Windows disk, a FAT card or a share. Logs "Two marked maps would be copied to
/// one file. Stopped." and "<map> - its copy <path> and the copy of <other map>, <other path>, would be one
/// file", and returns false, when there are two.
bool RequireDistinctTargets(const TMapRows& rows, const std::function<std::string(const TMapRow&)>& targetOf,
                            ICommandHost& host);

/// The marked rows that are not correct stop a copy: logs "Some of marked maps are not correct. Stopped."
/// and returns false when there is one.
bool RequireMarkedCorrect(const TMapRows& rows, ICommandHost& host);

/// Functional copy into the chosen folder, keeping the layout (TCopyLayout). Logs one line per copy,
/// then "Maps proceeded: " and "Files rewriten: " (both 0 when the dialog is cancelled).
/// Returns false, having logged "No maps marked.", when no row is marked; the dialog is then not shown;
/// false too when the chosen folder was refused.
platform::Result<bool> MakeFunctionalCopy(TMapRows& rows, std::string& currentDir, ICommandHost& host);

/// Flat copy: every copy straight into the chosen folder. A cancelled dialog logs nothing. False when the
/// chosen folder was refused (RequireDestinationOutsideSources).
platform::Result<bool> MakeFlatCopy(TMapRows& rows, std::string& currentDir, ICommandHost& host);

// The four menu commands. Each does nothing on a list without rows and refuses before the dialog when a
// marked map is not correct. The "go" endings run after a cancelled dialog too: they then list the folder
// that was current before.

/// "Create functional copy of map files " / "and go to them": the list becomes the chosen folder's tree.
platform::Result<TListUpdate> CopyAndGo(TMapRows& rows, TDirList& dirsInUse, std::string& currentDir,
                                        ICommandHost& host);
/// "... and stay here": the marked correct rows are read again.
platform::Result<TListUpdate> CopyAndStay(TMapRows& rows, std::string& currentDir, ICommandHost& host);
/// "Create functional flat copy of map files " / "and go to them": needs unique map file names; the list
/// becomes the map files of the chosen folder.
platform::Result<TListUpdate> FlatCopyAndGo(TMapRows& rows, TDirList& dirsInUse, std::string& currentDir,
                                            ICommandHost& host);
/// "... and stay here".
platform::Result<TListUpdate> FlatCopyAndStay(TMapRows& rows, std::string& currentDir, ICommandHost& host);

} // namespace velmora
