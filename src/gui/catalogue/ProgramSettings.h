#pragma once

// The main program's program-wide values: its three settings (vlm.ini, section "main"), the
// directories in use and the flag that tells the copy hand-off whether the list was rebuilt.

#include "operations/DirList.h"
#include "platform/Result.h"

#include <string>

namespace velmora {

/// Time-out in milliseconds handed to the map viewer API before each map load and save.
extern int vlOziCommandTimeout;
/// Pause in milliseconds between finding the map viewer running and starting a resave.
extern int vlWaitForOzi;
/// Use the Tolva copy engine for image copies.
extern bool vlUseTolva;

inline constexpr int DefaultOziCommandTimeout = 2000;
inline constexpr int DefaultWaitForOzi = 10000;

/// The directories of the listed maps, rebuilt by CollectDirsInUse after every load and removal.
extern TDirList DirsInUse;
/// Set by the loads that replace or extend the list and by removals; the copy hand-off clears it.
extern bool ListChanged;

/// Reads the three settings from the file; a missing file, section or key, or a value that is not an
/// integer, gives the default.
void ReadProgramSettings(const std::string& fileName);
/// Writes all three settings; the error's text names the file when it cannot be written.
platform::Result<void> WriteProgramSettings(const std::string& fileName);

} // namespace velmora
