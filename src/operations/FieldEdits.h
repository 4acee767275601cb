#pragma once

// The map field edits of the "Process" menu: each changes one field of every marked calibration file in
// place, saves the file, logs "<map path> - saved" and reads its row again. A file that cannot be read or
// written throws and ends the command at that row; rows handled before it keep their new files, each named
// in the log, and no closing line is logged.
// A marked row whose map file failed to load is skipped first and named in the log (SkipRowsNotLoaded).

#include "operations/CommandHost.h"
#include "operations/MapList.h"
#include "operations/WriteGuard.h"

namespace velmora {

/// Cuts the directory from the image line (the third line), keeping only the image's file name, and saves the
/// row's lines over its map file. Does not read the row again; the callers do.
platform::Result<void> RemoveImagePath(TMapRow& row, TWriteGuard& guard);

// Each command below stops at the first map file that cannot be read or saved and returns its error; the
// files before it are changed, those after it are not.

/// "Remove image path safely": only rows whose image stays found afterwards, that is the image's folder is
/// the map's own (letters A to Z compared without regard to case) or the image lies next to the map file.
/// Logs "Path to image removed: N maps".
platform::Result<void> RemoveImagePathSafely(TMapRows& rows, ICommandHost& host);

/// "Remove image path not safely": every marked row, after the user says Yes to the warning. A row whose
/// image is then no longer found becomes unmarked. Logs "Maps proceeded: N".
platform::Result<void> RemoveImagePathNotSafely(TMapRows& rows, ICommandHost& host);

/// "Include in moving map": MM0 becomes Yes. A file without an MM0 line is saved unchanged and still counted.
platform::Result<void> IncludeInMovingMap(TMapRows& rows, ICommandHost& host);

/// "Exclude from moving map": MM0 becomes No.
platform::Result<void> ExcludeFromMovingMap(TMapRows& rows, ICommandHost& host);

/// "Default borders": the moving-map border becomes the four image corners; the MMPLL lines are dropped and
/// not recomputed, which is why the closing line sends the user to resave the files in OziExplorer.
platform::Result<void> SetDefaultBorders(TMapRows& rows, ICommandHost& host);

} // namespace velmora
