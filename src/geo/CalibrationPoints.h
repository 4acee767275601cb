#pragma once

// The calibration points of a map file: the "Point01" .. "Point30" lines, each tying an image pixel to a
// place given either as latitude and longitude in the map's datum or as grid coordinates (easting and
// northing) in the map's projection. Unused slots carry blank pixel fields and are skipped.

#include "mapfiles/MapLines.h"

#include <optional>
#include <vector>

namespace geo {

struct TCalibrationPoint {
    double PixelX = 0;
    double PixelY = 0;
    /// Longitude and latitude in degrees, in the map's datum, east and north positive.
    std::optional<double> Lon, Lat;
    /// Easting and northing in the map's projection.
    std::optional<double> Easting, Northing;

    bool HasLonLat() const { return Lon && Lat; }
    bool HasGrid() const { return Easting && Northing; }
};

/// Every "Point" line with both pixel fields and a place (latitude and longitude, or grid), in file order.
/// A line whose fields do not read as numbers is left out, as is one with neither kind of place.
std::vector<TCalibrationPoint> ReadCalibrationPoints(const mapfiles::TLines& lines);

} // namespace geo
