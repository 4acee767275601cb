#pragma once

// The footprints of the map list, computed together: the coverage map draws them, "which maps cover this
// place" searches them and the export writes them.

#include "geo/Footprint.h"
#include "geo/FootprintIndex.h"
#include "operations/MapList.h"

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

/// Map i of the collection is Rows[i]: the list as it stood when they were computed. The rows must outlive
/// this (a load or removal makes it stale; a sort does not).
struct TCollectionFootprints {
    std::vector<const TMapRow*> Rows;
    /// The footprint or why the map could not be placed.
    std::vector<geo::Result<geo::TFootprint>> Footprints;
    /// Over the placed footprints.
    geo::TFootprintIndex Index;
};

/// Computes every row's footprint and indexes them; a map whose calibration points lie more than
/// maxFitPixels from their fit is not placed.
TCollectionFootprints ComputeCollectionFootprints(const TMapRows& rows, int maxFitPixels);

/// The same for the maps of rows, whose item data itemOf(i) gives (the row's own or a copy of it). No value
/// when cancel is set before the end; done counts the maps computed so far.
std::optional<TCollectionFootprints>
ComputeFootprints(std::vector<const TMapRow*> rows,
                  const std::function<const mapfiles::TItemData&(size_t)>& itemOf, int maxFitPixels,
                  const std::atomic<bool>* cancel = nullptr, std::atomic<size_t>* done = nullptr);

/// The maps whose footprint holds the place, largest scale first: fewest metres per pixel, maps without a
/// scale last; maps of the same scale in list order.
std::vector<uint32_t> CoveringMaps(const TCollectionFootprints& footprints, const geo::TLonLat& place);

/// "Which maps cover this place" over maps that come one after another, each with its footprint: the caller
/// keeps what it needs of the maps found, so a collection of any size is searched in the memory its answer
/// takes.
class TCoveringSearch {
public:
    explicit TCoveringSearch(const geo::TLonLat& place) : place_(place) {}
    /// Whether the next map of the list holds the place; the maps found are numbered from 0 as they come.
    bool Add(const TMapRow& row, const geo::Result<geo::TFootprint>& footprint);
    /// The numbers of the maps found, in the order CoveringMaps gives.
    std::vector<size_t> Order() const;

private:
    geo::TLonLat place_;
    std::vector<double> scales_; // of the maps found, as CoveringMaps sorts them
};

/// Writes every map with its footprint (a map that could not be placed without geometry) to path, in the
/// format its extension names.
platform::Result<void> ExportFootprints(const TCollectionFootprints& footprints, const std::string& path);

} // namespace velmora
