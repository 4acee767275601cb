#include "geo/TileGrid.h"

#include <algorithm>
#include <cmath>

namespace geo {
namespace {

constexpr int MaxKmzTilePixels = 1024;
// How far the rectangle of pixel centres is widened before a polygon is clipped to it: a rectangle one pixel
// wide or high has centres on a line only, which a polygon crossing it meets with no area.
constexpr double CentreSlack = 1e-6;
// Clipping leaves slivers of no area along the rectangle where a polygon turns back outside it.
constexpr double NoArea = 1e-9;

// The polygon's part on the side of at across x (alongX) or y where keep holds.
template <class Keep>
std::vector<TPlanePoint> ClipAt(const std::vector<TPlanePoint>& polygon, bool alongX, double at, Keep keep) {
    std::vector<TPlanePoint> out;
    out.reserve(polygon.size() + 4);
    for (size_t i = 0; i < polygon.size(); ++i) {
        const TPlanePoint& a = polygon[i];
        const TPlanePoint& b = polygon[(i + 1) % polygon.size()];
        const double va = alongX ? a.X : a.Y, vb = alongX ? b.X : b.Y;
        const bool inA = keep(va), inB = keep(vb);
        if (inA)
            out.push_back(a);
        if (inA != inB) {
            const double t = (at - va) / (vb - va);
            out.push_back(alongX ? TPlanePoint{at, a.Y + t * (b.Y - a.Y)}
                                 : TPlanePoint{a.X + t * (b.X - a.X), at});
        }
    }
    return out;
}

// The polygon's part between from and to across x (alongX) or y. Where the polygon leaves the band and comes
// back, the part runs along the band's edge between, with no area there.
std::vector<TPlanePoint> ClipToBand(const std::vector<TPlanePoint>& polygon, bool alongX, double from,
                                    double to) {
    auto part = ClipAt(polygon, alongX, from, [from](double v) { return v >= from; });
    return ClipAt(part, alongX, to, [to](double v) { return v <= to; });
}

double Area(const std::vector<TPlanePoint>& polygon) {
    double twice = 0;
    for (size_t i = 0; i < polygon.size(); ++i) {
        const TPlanePoint& a = polygon[i];
        const TPlanePoint& b = polygon[(i + 1) % polygon.size()];
        twice += a.X * b.Y - b.X * a.Y;
    }
    return std::fabs(twice) / 2;
}

// The centres' band of the pixels first..last (whole pixels, last excluded), widened by the slack.
double CentresFrom(double first) {
    return first + 0.5 - CentreSlack;
}
double CentresTo(double last) {
    return last - 0.5 + CentreSlack;
}

} // namespace

double SnapDown(double v, double step) {
    return GridOrigin + std::floor((v - GridOrigin) / step) * step;
}

double SnapUp(double v, double step) {
    return GridOrigin + std::ceil((v - GridOrigin) / step) * step;
}

bool MapZoom(const TPlacedMap& map, const OGRSpatialReference& mercator, int& zoom) {
    double sizeX = 0, sizeY = 0;
    if (!map.PixelSize(mercator, sizeX, sizeY))
        return false;
    zoom = ZoomForPixelSize(std::sqrt(sizeX * sizeY));
    return true;
}

TTileLevels TileLevels(const std::vector<int>& mapZooms, const TExportOptions& options) {
    TTileLevels levels;
    if (!mapZooms.empty()) {
        const auto [min, max] = std::minmax_element(mapZooms.begin(), mapZooms.end());
        levels = {*min, *max};
    }
    if (options.MaxZoom != ZoomFromScales)
        levels.Max = options.MaxZoom;
    if (options.MinZoom != ZoomFromScales)
        levels.Min = options.MinZoom;
    levels.Min = std::min(levels.Min, levels.Max);
    return levels;
}

bool ShowsInside(const std::vector<TPlanePoint>& outline, double x0, double y0, double x1, double y1) {
    const auto part = ClipToBand(ClipToBand(outline, true, CentresFrom(x0), CentresTo(x1)), false,
                                 CentresFrom(y0), CentresTo(y1));
    return part.size() >= 3 && Area(part) > NoArea;
}

void TTileCover::AddOutline(const std::vector<TPlanePoint>& outline, int zoom) {
    if (outline.size() < 3)
        return;
    // In the pixels of the level's whole grid, counted from its north-west corner.
    const double pixel = PixelSizeAtZoom(zoom);
    std::vector<TPlanePoint> pixels;
    pixels.reserve(outline.size());
    double minX = HUGE_VAL, minY = HUGE_VAL, maxX = -HUGE_VAL, maxY = -HUGE_VAL;
    for (const auto& p : outline) {
        pixels.push_back({(p.X - GridOrigin) / pixel, (-GridOrigin - p.Y) / pixel});
        minX = std::min(minX, pixels.back().X);
        maxX = std::max(maxX, pixels.back().X);
        minY = std::min(minY, pixels.back().Y);
        maxY = std::max(maxY, pixels.back().Y);
    }
    const int64_t tiles = int64_t{1} << zoom;
    auto tileOf = [tiles](double v) {
        return std::clamp(static_cast<int64_t>(std::floor(v / TilePixels)), int64_t{0}, tiles - 1);
    };
    const int64_t firstRow = tileOf(minY), lastRow = tileOf(maxY);
    const int64_t firstColumn = tileOf(minX), lastColumn = tileOf(maxX);
    for (int64_t row = firstRow; row <= lastRow; ++row) {
        const double top = static_cast<double>(row * TilePixels), bottom = top + TilePixels;
        const auto band = ClipToBand(pixels, false, CentresFrom(top), CentresTo(bottom));
        if (band.size() < 3)
            continue;
        for (int64_t column = firstColumn; column <= lastColumn; ++column) {
            const double left = static_cast<double>(column * TilePixels);
            if (ShowsInside(band, left, top, left + TilePixels, bottom))
                AddRun(row, column, column);
        }
    }
}

void TTileCover::AddRun(int64_t row, int64_t first, int64_t last) {
    auto& runs = rows_[row];
    // Runs that touch or overlap the new one are merged into it.
    auto from = std::lower_bound(runs.begin(), runs.end(), first,
                                 [](const TRun& r, int64_t column) { return r.second + 1 < column; });
    auto to = from;
    while (to != runs.end() && to->first <= last + 1) {
        first = std::min(first, to->first);
        last = std::max(last, to->second);
        ++to;
    }
    from = runs.erase(from, to);
    runs.insert(from, {first, last});
}

void TTileCover::Add(const TTileCover& other) {
    for (const auto& [row, runs] : other.rows_)
        for (const auto& r : runs)
            AddRun(row, r.first, r.second);
}

TTileCover TTileCover::Above() const {
    TTileCover above;
    for (const auto& [row, runs] : rows_)
        for (const auto& r : runs)
            above.AddRun(row / 2, r.first / 2, r.second / 2);
    return above;
}

int64_t TTileCover::Count() const {
    int64_t count = 0;
    for (const auto& [row, runs] : rows_)
        for (const auto& r : runs)
            count += r.second - r.first + 1;
    return count;
}

std::vector<TPixelRect> KmzTiles(int width, int height) {
    std::vector<TPixelRect> tiles;
    if (width <= 0 || height <= 0)
        return tiles;
    const int columns = (width + MaxKmzTilePixels - 1) / MaxKmzTilePixels,
              rows = (height + MaxKmzTilePixels - 1) / MaxKmzTilePixels;
    const int tileWidth = (width + columns - 1) / columns, tileHeight = (height + rows - 1) / rows;
    tiles.reserve(static_cast<size_t>(columns) * static_cast<size_t>(rows));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            TPixelRect t{c,
                         r,
                         c * tileWidth,
                         r * tileHeight,
                         std::min(tileWidth, width - c * tileWidth),
                         std::min(tileHeight, height - r * tileHeight)};
            if (t.Width > 0 && t.Height > 0)
                tiles.push_back(t);
        }
    return tiles;
}

int GridPixels(double extent, double size) {
    return static_cast<int>(std::lround(extent / size));
}

} // namespace geo
