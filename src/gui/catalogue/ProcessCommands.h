#pragma once

// The window's side of the copy, name and resave commands of the "Process" menu: each menu item runs its
// command over the window's rows and host, then refreshes the list the way the command changed it.

namespace velmora {

class TMainForm;

/// Connects mnuCopyAndGo, mnuCopyAndStay, mnuFlatCopyAndGo, mnuFlatCopyAndStay, mnuJustCopy,
/// mnuCopyToImagesAndGo, mnuCopyToImagesAndStay, mnuCopyImages, mnuResaveInOzi (with tmrWait and tmrPause),
/// mnuRemoveExt, mnuChangeName and mnuRenameWithMapName of the form, and enables them. The resave item stays
/// disabled when the map viewer API is not installed. Call once, after the window's start (menu built,
/// settings read, map viewer probed).
void ConnectProcessCommands(TMainForm& form);

} // namespace velmora
