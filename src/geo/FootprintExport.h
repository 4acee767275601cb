#pragma once

// Writes a collection's footprints as a GIS layer, one feature per map with the list's fourteen facts as its
// attributes, so that a GIS opens the collection as a layer. The format follows the file's extension:
// ".geojson" or ".json" GeoJSON, ".gpkg" GeoPackage.

#include "geo/Footprint.h"
#include "mapfiles/MapItem.h"

#include <string>
#include <vector>

namespace geo {

struct TExportedMap {
    const mapfiles::TMapTexts* Texts = nullptr;
    /// The footprint, or the reason the map could not be placed; such a map is written without geometry.
    const Result<TFootprint>* Footprint = nullptr;
};

/// Attribute names beyond the fourteen captions: why a map has no footprint, and how far its calibration
/// points lie from the fit.
inline constexpr const char* FootprintErrorField = "footprint error";
inline constexpr const char* RmsPixelsField = "rms pixels";

/// Writes the layer "footprints" to path, replacing a file that is there only once the new one is complete.
/// Texts that are not UTF-8 are taken as Windows code page 1251, in which most collections were written.
/// Fails with the reason when the extension names no format or GDAL cannot write the file.
platform::Result<void> WriteFootprints(const std::string& path, const std::vector<TExportedMap>& maps);

} // namespace geo
