#pragma once

// Writes a collection's footprints as a GIS layer, one feature per map with the list's fourteen facts as its
// attributes, so that a GIS opens the collection as a layer. The format follows the file's extension:
// ".geojson" or ".json" GeoJSON, ".gpkg" GeoPackage.

#include "geo/Footprint.h"
#include "mapfiles/MapItem.h"

#include <memory>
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

/// The layer "footprints" written one map at a time, each map on its way to the file as it is added, so
/// that a collection of any size is exported without being held whole. The file is built beside path and
/// takes its name in Finish: a former file stays as it was until then, and when anything fails.
/// Texts that are not UTF-8 are taken as Windows code page 1251, in which most collections were written.
class TFootprintWriter {
public:
    /// Starts the layer. Fails with the reason when the extension names no format or GDAL cannot create the
    /// file.
    static platform::Result<TFootprintWriter> Create(const std::string& path);

    TFootprintWriter(TFootprintWriter&&) noexcept;
    TFootprintWriter& operator=(TFootprintWriter&&) noexcept;
    /// Without Finish, what was written is removed.
    ~TFootprintWriter();

    /// The next map; after a failure the writer takes nothing more and Finish fails.
    platform::Result<void> Add(const TExportedMap& map);
    /// Writes what is left and gives the file its name.
    platform::Result<void> Finish();

private:
    struct TState;
    explicit TFootprintWriter(std::unique_ptr<TState> state);
    std::unique_ptr<TState> state_;
};

/// Writes the layer "footprints" to path at once, as TFootprintWriter does.
platform::Result<void> WriteFootprints(const std::string& path, const std::vector<TExportedMap>& maps);

} // namespace geo
