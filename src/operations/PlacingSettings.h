#pragma once

// The setting that decides when a map's calibration is too far wrong to place the map: vlMaxFitPixels in
// section "main" of vlm.ini, read by the window and by velmora-cli alike.

#include <string>

namespace velmora {

inline constexpr const char* MaxFitPixelsSection = "main";
inline constexpr const char* MaxFitPixelsKey = "vlMaxFitPixels";

/// How far, in pixels, a calibration point may lie from the fit of all of them. Maps calibrated with care
/// agree within a pixel or two, but real collections hold scans whose sheet corners were clicked some twenty
/// pixels off and are placed well all the same; a point typed a degree, a minute or a hemisphere wrong lies
/// hundreds of pixels off, and placing the map by it would put the map (and its saved corners) elsewhere.
inline constexpr int DefaultMaxFitPixels = 30;

/// vlMaxFitPixels from the settings file; a missing file or key, or a value that is not a whole number of at
/// least one pixel, gives DefaultMaxFitPixels.
int ReadMaxFitPixels(const std::string& settingsFile);

} // namespace velmora
