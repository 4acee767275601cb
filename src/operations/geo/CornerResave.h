#pragma once

// Resaving without the map viewer: where its API is missing, the geographic corners ("MMPLL") that the map
// viewer would write when it saves a map are computed from the map's calibration and written here, each map
// file rewritten in place with only those lines changed. A map that cannot be placed on the earth (unknown
// datum, too few calibration points, ...) is left as it is, and the log says why. A marked row whose map
// file failed to load is skipped first and named in the log (SkipRowsNotLoaded).

#include "operations/CommandHost.h"
#include "operations/MapList.h"

namespace velmora {

/// Every marked map gets its corners computed and is saved; each is read again afterwards. Logs
/// "Computing map corners without OziExplorer...", then per map "<path> - corners computed, saved" or
/// "<path> - corners not computed: <reason>", then "Maps proceeded: N". A map whose calibration points lie
/// more than maxFitPixels from their fit is not saved ("calibration points disagree by N pixels"). A file
/// that cannot be written or read again ends the command there with its error.
platform::Result<void> ResaveWithoutViewer(TMapRows& rows, ICommandHost& host, int maxFitPixels);

/// "Default borders" followed by the resave above for the maps it changed: with no map viewer to
/// recompute them, the corners are not left empty.
platform::Result<void> SetDefaultBordersAndCorners(TMapRows& rows, ICommandHost& host, int maxFitPixels);

} // namespace velmora
