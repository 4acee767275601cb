#pragma once

// The commands of the "Mark" menu and the list commands that remove rows, show the directories in
// use and tell the program's version. The selection belongs to the view: the window hands it in as
// one flag per row, in list order.
//
// Every Mark command and the removal do nothing at all, and log nothing, on a list without rows.
// Each Mark command closes with "Maps marked: " and the number of marked rows after the change.
// A row whose map file failed to load (TMapRow::LoadError) is left unmarked by every Mark command.
// Given `shown` (one flag per row, as the window's filter leaves them), a Mark command changes the marks of
// the shown rows only; the others keep theirs. Empty: every row.

#include "operations/CommandHost.h"
#include "operations/DirList.h"
#include "operations/MapList.h"

#include <vector>

namespace velmora {

using TRowFlags = std::vector<bool>;

int CountMarked(const TMapRows& rows);

/// "All": marks every row.
void MarkAll(TMapRows& rows, ICommandHost& host, const TRowFlags& shown = {});
/// "None": clears every mark.
void MarkNone(TMapRows& rows, ICommandHost& host, const TRowFlags& shown = {});
/// "Invert": flips every mark.
void MarkInvert(TMapRows& rows, ICommandHost& host, const TRowFlags& shown = {});
/// "Selected": marks the selected rows; the others keep their marks.
void MarkSelected(TMapRows& rows, const TRowFlags& selected, ICommandHost& host, const TRowFlags& shown = {});
/// "Selected only": each row's mark becomes its selection state.
void MarkSelectedOnly(TMapRows& rows, const TRowFlags& selected, ICommandHost& host,
                      const TRowFlags& shown = {});
/// "All correct maps": each row's mark becomes its Correct.
void MarkCorrect(TMapRows& rows, ICommandHost& host, const TRowFlags& shown = {});
/// "Map path = image path": marked exactly when the map directory equals the image directory,
/// ASCII letters compared without regard to case.
void MarkMapPathIsImagePath(TMapRows& rows, ICommandHost& host, const TRowFlags& shown = {});

/// "Remove marked from list": deletes the marked rows, rebuilds dirsInUse from the rows left and
/// logs the counts. Sets listChanged when a row went. Returns the number of rows removed.
int RemoveMarked(TMapRows& rows, TDirList& dirsInUse, bool& listChanged, ICommandHost& host);

/// "Show directories in use": an empty line, then the directories in their sorted order.
void ShowDirs(const TDirList& dirsInUse, ICommandHost& host);

/// "About": the program's name and version between two rules; the engine's line when it is in use.
void About(bool useTolva, ICommandHost& host);

} // namespace velmora
