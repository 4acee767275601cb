#pragma once

// Map files for the geography tests: fixture maps read as the list reads them, the "MMPLL" lines they carry,
// maps made for a test from their header and point lines, PROJ's own answer for a place, and the distance
// on the ground between two places.

#include "geo/MapReference.h"
#include "mapfiles/MapItem.h"
#include "mapfiles/Utils.h"
#include "operations/PlacingSettings.h"

#include <gtest/gtest.h>
#include <ogr_spatialref.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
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

// A map file of 1000 x 800 pixels with the given header lines and point lines, border at the image corners.
inline mapfiles::TItemData MakeMap(const std::string& datum, const std::string& projection,
                                   const std::string& setup, const std::vector<std::string>& points) {
    std::string text =
        "OziExplorer Map Data File Version 2.2\r\nhand-made\r\nhand-made.png\r\n1 ,Map Code,\r\n" + datum +
        "\r\nReserved 1\r\nReserved 2\r\nMagnetic Variation,,,E\r\n" + projection + "\r\n";
    for (const auto& p : points)
        text += p + "\r\n";
    text += setup + "\r\nMM0,Yes\r\nMMPNUM,4\r\nMMPXY,1,0,0\r\nMMPXY,2,1000,0\r\nMMPXY,3,1000,800\r\n"
                    "MMPXY,4,0,800\r\nMM1B,10.000000\r\nIWH,Map Image Width/Height,1000,800\r\n";
    mapfiles::TItemData item;
    item.Lines = mapfiles::SplitLines(text);
    item.ImgWidth = 1000;
    item.ImgHeight = 800;
    return item;
}

inline std::string GridPoint(int n, int px, int py, double e, double north, const char* zone = "") {
    char line[200];
    std::snprintf(line, sizeof line,
                  "Point%02d,xy,%5d,%5d,in, deg,    ,        ,N,    ,        ,E, grid, %s, %.1f, %.1f,N", n,
                  px, py, zone, e, north);
    return line;
}

inline std::string LonLatPoint(int n, int px, int py, double lon, double lat) {
    char line[200];
    auto dm = [](double v, int& d, double& m) {
        d = static_cast<int>(std::fabs(v));
        m = (std::fabs(v) - d) * 60;
    };
    int latD = 0, lonD = 0;
    double latM = 0, lonM = 0;
    dm(lat, latD, latM);
    dm(lon, lonD, lonM);
    std::snprintf(
        line, sizeof line,
        "Point%02d,xy,%5d,%5d,in, deg,%4d,%10.6f,%c,%4d,%10.6f,%c, grid,   ,           ,           ,N", n, px,
        py, latD, latM, lat < 0 ? 'S' : 'N', lonD, lonM, lon < 0 ? 'W' : 'E');
    return line;
}

// PROJ's answer for one place, independent of the map file reader.
inline geo::TLonLat Proj(const char* definition, double x, double y,
                         const char* target = "+proj=longlat +datum=WGS84") {
    OGRSpatialReference from, to;
    from.importFromProj4(definition);
    to.importFromProj4(target);
    from.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    to.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    std::unique_ptr<OGRCoordinateTransformation> t(OGRCreateCoordinateTransformation(&from, &to));
    EXPECT_TRUE(t && t->Transform(1, &x, &y));
    return {x, y};
}

/// The corners of the image of the maps MakeMap makes, in pixels, clockwise from the top left one.
constexpr int ImageCorners[4][2] = {{0, 0}, {1000, 0}, {1000, 800}, {0, 800}};

/// A map made by MakeMap whose plane is 10 m to the pixel, north up, the image's top left corner at
/// (x0, y0), calibrated by grid points a little inside the corners and one in the middle (the fit is least
/// squares). The datum line is the datum's name with the map viewer's usual fields after it.
inline mapfiles::TItemData GridMap(const std::string& datum, const std::string& projection,
                                   const std::string& setup, double x0, double y0, const char* zone = "") {
    const int at[][2] = {{50, 40}, {950, 60}, {940, 770}, {60, 760}, {500, 400}};
    std::vector<std::string> points;
    points.reserve(std::size(at));
    for (int i = 0; i < 5; ++i)
        points.push_back(
            GridPoint(i + 1, at[i][0], at[i][1], x0 + at[i][0] * 10.0, y0 - at[i][1] * 10.0, zone));
    return MakeMap(datum + ",WGS 84,   0.0000,   0.0000,WGS 84",
                   "Map Projection," + projection + ",PolyCal,No", setup, points);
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
