#pragma once

// How the outputs are cut into tiles, shared by the writers and the estimate, so that what the estimate
// counts is what the writers write: the Web Mercator grid of the tile sets (256-pixel tiles counted from the
// grid's north-west corner, the zoom levels a set runs through and the level each map is drawn at first) and
// the KMZ's overlays of at most 1024x1024 pixels.
//
// A tile is written where a pixel of it shows a map: where the pixel's centre lies inside the map's kept
// outline, as GDAL's warper decides it.

#include "geo/MapExport.h"
#include "geo/PlacedMap.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace geo {

inline constexpr int TilePixels = 256;
/// Where Web Mercator's tile grid starts, west and south (the grid is square round the equator).
inline constexpr double GridOrigin = -20037508.342789244;

/// The multiple of step from the grid's origin at or below v, at or above v.
double SnapDown(double v, double step);
double SnapUp(double v, double step);

/// The Web Mercator level nearest the map's own pixels (mercator: EPSG:3857); false when its middle cannot
/// be transformed there.
bool MapZoom(const TPlacedMap& map, const OGRSpatialReference& mercator, int& zoom);

/// The zoom levels of a tile set, from the smallest scale to the largest.
struct TTileLevels {
    int Min = 0, Max = 0;
};
/// The levels the maps' own zoom levels span, or the ones the options choose.
TTileLevels TileLevels(const std::vector<int>& mapZooms, const TExportOptions& options);
/// A map is never blown up beyond its own scale: below the smallest level it has none, and it is left out.
inline bool BelowLevels(int mapZoom, const TTileLevels& levels) {
    return mapZoom < levels.Min;
}
/// The level a map is drawn at first: its own, or the deepest of the set when its own lies deeper. From
/// there up it reaches the levels above through each level scaled down from the one below.
inline int FirstLevel(int mapZoom, const TTileLevels& levels) {
    return std::min(mapZoom, levels.Max);
}

/// The tiles of one zoom level that hold a visible pixel, row by row as runs of columns.
class TTileCover {
public:
    /// The tiles whose pixels' centres come inside outline (a polygon in Web Mercator metres) at zoom.
    void AddOutline(const std::vector<TPlanePoint>& outline, int zoom);
    /// Everything of other, a cover of the same level.
    void Add(const TTileCover& other);
    /// The level above: a tile there shows wherever one of its four tiles below does.
    TTileCover Above() const;
    int64_t Count() const;

private:
    using TRun = std::pair<int64_t, int64_t>; // first and last column
    void AddRun(int64_t row, int64_t first, int64_t last);

    std::map<int64_t, std::vector<TRun>> rows_; // runs sorted, apart by a column at least
};

/// Where a KMZ overlay lies in the map's warped image, in pixels.
struct TPixelRect {
    int Column = 0, Row = 0;
    int X = 0, Y = 0, Width = 0, Height = 0;
};
/// The KMZ's overlays over an image of width x height pixels: tiles of at most 1024 pixels a side, of equal
/// size as near as whole pixels allow rather than full ones and a sliver.
std::vector<TPixelRect> KmzTiles(int width, int height);
/// GPS units read at most this many overlays from one file.
inline constexpr size_t MaxKmzTilesPerFile = 100;

/// The pixels across or down of a warp's output that spans extent with pixels of size, as gdalwarp counts
/// them from its "-te" and "-tr".
int GridPixels(double extent, double size);

/// Whether a pixel's centre of the rectangle x0..x1, y0..y1 (in pixels, y down) lies inside outline (in the
/// same pixels).
bool ShowsInside(const std::vector<TPlanePoint>& outline, double x0, double y0, double x1, double y1);

} // namespace geo
