#pragma once

// Map files for the geography tests: fixture maps read as the list reads them, the "MMPLL" lines they carry,
// and the distance on the ground between two places.

#include "geo/MapReference.h"
#include "mapfiles/MapItem.h"
#include "mapfiles/Utils.h"
#include "operations/PlacingSettings.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace testsupport {

/// Reads a map file as LoadMapItem does; a file that lacks what a row needs (IWH, MM1B) keeps the lines
/// read, which is all the geography needs.
inline mapfiles::TItemData ReadMap(const std::string& path) {
    mapfiles::TItemData item;
    mapfiles::TMapTexts texts;
    item.MapFileName = path;
    // A map that fails to read keeps what was read before the fault, as the list shows it.
    (void)mapfiles::LoadMapItem(item, texts);
    return item;
}

/// The "MMPLL" lines of the file, in order.
inline std::vector<geo::TLonLat> FileMMPLL(const mapfiles::TLines& lines) {
    std::vector<geo::TLonLat> places;
    for (int pos = 0;; ++pos) {
        const std::string value = mapfiles::FindKeyValue(lines, "MMPLL", pos);
        if (value.empty())
            break;
        const auto f = mapfiles::SplitByComma(value);
        places.push_back({std::atof(f.at(1).c_str()), std::atof(f.at(2).c_str())});
    }
    return places;
}

/// Great-circle distance in metres on a sphere of the earth's mean radius: enough to state a tolerance.
inline double GroundMetres(const geo::TLonLat& a, const geo::TLonLat& b) {
    constexpr double R = 6371008.8, rad = 3.14159265358979323846 / 180;
    const double dLat = (b.Lat - a.Lat) * rad, dLon = (b.Lon - a.Lon) * rad;
    const double h = std::sin(dLat / 2) * std::sin(dLat / 2) +
                     std::cos(a.Lat * rad) * std::cos(b.Lat * rad) * std::sin(dLon / 2) * std::sin(dLon / 2);
    return 2 * R * std::asin(std::sqrt(h));
}

inline double DegreesApart(const geo::TLonLat& a, const geo::TLonLat& b) {
    return std::max(std::fabs(a.Lon - b.Lon), std::fabs(a.Lat - b.Lat));
}

} // namespace testsupport
