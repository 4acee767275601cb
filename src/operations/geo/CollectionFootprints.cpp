#include "operations/geo/CollectionFootprints.h"

#include "geo/FootprintExport.h"
#include "geo/PlaneRings.h"

#include <algorithm>
#include <limits>

namespace velmora {
namespace {

// The scale is metres per pixel: the fewer, the larger the scale. A map without one (0) goes last.
double ScaleOrder(float scale) {
    return scale > 0 ? static_cast<double>(scale) : std::numeric_limits<double>::infinity();
}

} // namespace

TCollectionFootprints ComputeCollectionFootprints(const TMapRows& rows, int maxFitPixels) {
    std::vector<const TMapRow*> owners;
    owners.reserve(rows.size());
    for (const auto& row : rows)
        owners.push_back(row.get());
    return *ComputeFootprints(
        std::move(owners), [&](size_t i) -> const mapfiles::TItemData& { return rows[i]->Data; },
        maxFitPixels);
}

std::optional<TCollectionFootprints>
ComputeFootprints(std::vector<const TMapRow*> rows,
                  const std::function<const mapfiles::TItemData&(size_t)>& itemOf, int maxFitPixels,
                  const std::atomic<bool>* cancel, std::atomic<size_t>* done) {
    TCollectionFootprints out;
    geo::TReferenceCache references;
    out.Footprints.reserve(rows.size());
    std::vector<std::vector<geo::TLonLat>> polygons(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        if (cancel && cancel->load(std::memory_order_relaxed))
            return std::nullopt;
        out.Footprints.push_back(geo::ComputeFootprint(itemOf(i), references, maxFitPixels));
        if (out.Footprints.back().ok())
            polygons[i] = geo::ContinuousRing(out.Footprints.back().value().Outline);
        if (done)
            done->store(i + 1, std::memory_order_relaxed);
    }
    out.Rows = std::move(rows);
    out.Index = geo::TFootprintIndex(std::move(polygons));
    return out;
}

std::vector<uint32_t> CoveringMaps(const TCollectionFootprints& footprints, const geo::TLonLat& place) {
    std::vector<uint32_t> found = footprints.Index.Holding(place);
    auto key = [&](uint32_t i) { return ScaleOrder(footprints.Rows[i]->Data.Scale); };
    std::stable_sort(found.begin(), found.end(), [&](uint32_t a, uint32_t b) { return key(a) < key(b); });
    return found;
}

bool TCoveringSearch::Add(const TMapRow& row, const geo::Result<geo::TFootprint>& footprint) {
    if (!footprint.ok() || !geo::FootprintHolds(geo::ContinuousRing(footprint.value().Outline), place_))
        return false;
    scales_.push_back(ScaleOrder(row.Data.Scale));
    return true;
}

std::vector<size_t> TCoveringSearch::Order() const {
    std::vector<size_t> order(scales_.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return scales_[a] < scales_[b]; });
    return order;
}

platform::Result<void> ExportFootprints(const TCollectionFootprints& footprints, const std::string& path) {
    std::vector<geo::TExportedMap> maps;
    maps.reserve(footprints.Rows.size());
    for (size_t i = 0; i < footprints.Rows.size(); ++i)
        maps.push_back({&footprints.Rows[i]->Texts, &footprints.Footprints[i]});
    return geo::WriteFootprints(path, maps);
}

} // namespace velmora
