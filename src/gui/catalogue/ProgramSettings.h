#pragma once

// The main program's settings (vlm.ini, section "main") as one value; the main window holds them from its
// start to its close.

#include "operations/PlacingSettings.h"
#include "platform/Result.h"

#include <string>

namespace velmora {

inline constexpr int DefaultOziCommandTimeout = 2000;
inline constexpr int DefaultWaitForOzi = 10000;

/// What a folder dropped on the window loads besides its own maps (vlDropSubdirs).
enum class TDropSubdirs : int { Never = 0, Always = 1, Ask = 2 };

/// The settings of section "main"; the members are named after their keys. A value made without the
/// file holds the defaults, which is what a missing file or key gives.
struct ProgramSettings {
    /// Time-out in milliseconds handed to the map viewer API before each map load and save.
    int vlOziCommandTimeout = DefaultOziCommandTimeout;
    /// Pause in milliseconds between finding the map viewer running and starting a resave.
    int vlWaitForOzi = DefaultWaitForOzi;
    /// Use the Tolva copy engine for image copies.
    bool vlUseTolva = false;
    /// How far, in pixels, calibration points may lie from their fit before a map is left unplaced.
    int vlMaxFitPixels = DefaultMaxFitPixels;
    /// Open the folder of the last run again at start, when no folder is named on the command line.
    bool vlReopenLast = true;
    /// Whether a dropped folder's subfolders are loaded too, or the user is asked.
    TDropSubdirs vlDropSubdirs = TDropSubdirs::Ask;
    /// Keep what map files gave in the map catalogue, so that a folder opened again reads only the files
    /// that changed; off, no catalogue is made or read.
    bool vlUseCatalogue = true;
};

/// Reads the settings from the file; a missing file, section or key, or a value that is not an integer (for
/// vlMaxFitPixels, not a positive one), gives the default.
ProgramSettings ReadProgramSettings(const std::string& fileName);
/// Writes all the settings; the error's text names the file when it cannot be written.
platform::Result<void> WriteProgramSettings(const std::string& fileName, const ProgramSettings& settings);

} // namespace velmora
