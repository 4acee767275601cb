#pragma once

// The footprints of the map list, computed together: the coverage map draws them, "which maps cover this
// place" searches them and the export writes them.

#include "geo/Footprint.h"
#include "geo/FootprintIndex.h"
#include "operations/MapList.h"

#include <string>
#include <vector>

namespace velmora {

struct TCollectionFootprints {
    /// One per row, in row order: the footprint or why the map could not be placed.
    std::vector<geo::Result<geo::TFootprint>> Footprints;
    /// Over the placed footprints; id i is row i.
    geo::TFootprintIndex Index;
};

/// Computes every row's footprint and indexes them.
TCollectionFootprints ComputeCollectionFootprints(const TMapRows& rows);

/// The rows (by position) whose footprint holds the place, largest scale first: fewest metres per pixel,
/// maps without a scale last; maps of the same scale in list order.
std::vector<size_t> CoveringRows(const TMapRows& rows, const TCollectionFootprints& footprints,
                                 const geo::TLonLat& place);

/// Writes every row with its footprint (a row that could not be placed without geometry) to path, in the
/// format its extension names.
platform::Result<void> ExportFootprints(const TMapRows& rows, const TCollectionFootprints& footprints,
                                        const std::string& path);

} // namespace velmora
