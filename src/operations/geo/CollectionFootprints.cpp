#include "operations/geo/CollectionFootprints.h"

#include "geo/FootprintExport.h"

#include <algorithm>
#include <limits>

namespace velmora {

TCollectionFootprints ComputeCollectionFootprints(const TMapRows& rows) {
    TCollectionFootprints out;
    geo::TReferenceCache references;
    out.Footprints.reserve(rows.size());
    std::vector<std::vector<geo::TLonLat>> polygons(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        out.Footprints.push_back(geo::ComputeFootprint(rows[i]->Data, references));
        if (out.Footprints.back().ok())
            polygons[i] = out.Footprints.back().value().Corners;
    }
    out.Index = geo::TFootprintIndex(std::move(polygons));
    return out;
}

std::vector<size_t> CoveringRows(const TMapRows& rows, const TCollectionFootprints& footprints,
                                 const geo::TLonLat& place) {
    std::vector<size_t> found;
    for (uint32_t id : footprints.Index.Holding(place))
        found.push_back(id);
    // The scale is metres per pixel: the fewer, the larger the scale. A map without one (0) goes last.
    auto key = [&](size_t i) {
        const float s = rows[i]->Data.Scale;
        return s > 0 ? static_cast<double>(s) : std::numeric_limits<double>::infinity();
    };
    std::stable_sort(found.begin(), found.end(), [&](size_t a, size_t b) { return key(a) < key(b); });
    return found;
}

platform::Result<void> ExportFootprints(const TMapRows& rows, const TCollectionFootprints& footprints,
                                        const std::string& path) {
    std::vector<geo::TExportedMap> maps;
    maps.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        maps.push_back({&rows[i]->Texts, &footprints.Footprints[i]});
    return geo::WriteFootprints(path, maps);
}

} // namespace velmora
