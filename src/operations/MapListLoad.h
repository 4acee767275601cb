#pragma once

// Filling the map list from folders: one row per calibration file, each read with LoadMapItem.
//
// A file that cannot be read ends the whole load with its MapFileError: the rows made so far stay
// in the list, the failing one with the texts set before the fault, and no summary is written.

#include "operations/CommandHost.h"
#include "operations/DirList.h"
#include "operations/MapList.h"

#include <optional>
#include <string>

namespace velmora {

/// The row for a map file. With reuse, the first row from the top whose MapFileName equals the path
/// exactly (letter case heeded); otherwise, or when there is none, a new empty row at the end.
TMapRow& AddMapItem(TMapRows& rows, const std::string& mapFile, bool reuse);

/// Lists the map files directly in dir ("*.map" in any letter case, in the order the file system
/// gives them) and reads each into the row AddMapItem gives. A missing directory is one log line,
/// "Directory does not exist", and nothing else.
void ScanDirectory(TMapRows& rows, const std::string& dir, bool reuse, ICommandHost& host);

/// Clears the list and lists the map files of dir and of every directory below it (names ending in
/// ".map" exactly), then writes the summary lines.
void ScanTree(TMapRows& rows, TDirList& dirsInUse, const std::string& dir, ICommandHost& host);

/// Rebuilds dirsInUse from the rows' map directories and returns their number.
int CollectDirsInUse(const TMapRows& rows, TDirList& dirsInUse);

/// An empty line, "Maps loaded: " and the number of rows, "Directories with maps: " and the number
/// of directories in use (rebuilt here).
void WriteLoadSummary(const TMapRows& rows, TDirList& dirsInUse, ICommandHost& host);

/// The folder dialog of the Directory commands, opened at currentDir when that exists. No value when
/// the user cancels.
std::optional<std::string> ChooseMapDirectory(const std::string& currentDir, ICommandHost& host);

// The Directory commands once their folder is chosen. The caller sets ListChanged when they return
// (an error leaves it as it was).

/// "Choose single": the list becomes the map files of dir.
void ChooseSingle(TMapRows& rows, TDirList& dirsInUse, const std::string& dir, ICommandHost& host);
/// "Append single": the map files of dir are added; one listed already under the same path is read
/// again into its row.
void AppendSingle(TMapRows& rows, TDirList& dirsInUse, const std::string& dir, ICommandHost& host);
/// "Choose with subdirs": the list becomes the map files of dir and every directory below it.
void ChooseWithSubdirs(TMapRows& rows, TDirList& dirsInUse, const std::string& dir, ICommandHost& host);
/// "Rescan directories in use": the list is rebuilt from the directories in use, without their
/// subdirectories.
void RescanDirs(TMapRows& rows, TDirList& dirsInUse, ICommandHost& host);

} // namespace velmora
