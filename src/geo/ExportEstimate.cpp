#include "geo/ExportEstimate.h"

#include "geo/TileGrid.h"

#include <cpl_error.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>

namespace geo {
namespace {

// What the export does in a second and what its output takes. The time is one rate for every format: the
// pixels it reads from the images and writes out, taken together, a second. bench/export.sh measured it on
// two 4000x4000 sheets on two shared cores: 4.6 million a second for COG, 3.8 for MBTiles, 3.6 for
// GeoPackage, 7.6 for KMZ (whose JPEG overlays cost less than the estimate counts); the rate is the middle of
// those. The bytes a pixel takes are those of scanned sheets: losslessly compressed with an alpha band, and
// as JPEG at the default quality.
struct TExportRates {
    double PixelsPerSecond;
    double LosslessBytesPerPixel;
    double JpegBytesPerPixel;
    double VrtBytesPerMap;
};
constexpr TExportRates Rates{4.2e6, 1.6, 0.2, 4096};

// A COG's overviews add a third to its pixels.
constexpr double WithOverviews = 4.0 / 3;
// An outline is kept to within this share of the map's pixel: its edges, followed closely so that a curved
// one bends as it does on the earth, are straight over most of their length, and a survey of many maps
// should not hold every place along them.
constexpr double OutlineTolerance = 1.0 / 16;

double DistanceToLine(const TPlanePoint& p, const TPlanePoint& a, const TPlanePoint& b) {
    const double dx = b.X - a.X, dy = b.Y - a.Y, length = std::hypot(dx, dy);
    if (length == 0)
        return std::hypot(p.X - a.X, p.Y - a.Y);
    return std::fabs(dx * (p.Y - a.Y) - dy * (p.X - a.X)) / length;
}

// The points without those that lie within tolerance of the line from the last one kept to the next.
std::vector<TPlanePoint> Simplified(const std::vector<TPlanePoint>& points, double tolerance) {
    if (points.size() <= 4 || !(tolerance > 0))
        return points;
    std::vector<TPlanePoint> kept{points.front()};
    for (size_t i = 1; i < points.size(); ++i)
        if (DistanceToLine(points[i], kept.back(), points[(i + 1) % points.size()]) > tolerance)
            kept.push_back(points[i]);
    return kept;
}

struct TPlanes {
    std::shared_ptr<OGRSpatialReference> Mercator, Wgs84;
};

// The map's part that an export keeps: the grids of its outputs from the box round it, the tiles and overlays
// from the outline.
TSurveyedPart SurveyPart(const TPlacedMap& map, bool wholeImage, const TPlanes& planes, double degreesX,
                         double degreesY) {
    const auto kept = wholeImage ? TPlacedMap::TPart::Frame : TPlacedMap::TPart::Kept;
    TSurveyedPart part;
    std::vector<TPlanePoint> outline;
    double sizeX = 0, sizeY = 0;
    if (!map.Outline(*planes.Mercator, outline, kept) || !map.PixelSize(*planes.Mercator, sizeX, sizeY))
        return part;
    part.Placed = true;
    part.Mercator = Simplified(outline, std::min(sizeX, sizeY) * OutlineTolerance);
    if (degreesX > 0 && map.Outline(*planes.Wgs84, outline, kept)) {
        part.DegreesBox = BoxOf(outline);
        part.Degrees = Simplified(outline, std::min(degreesX, degreesY) * OutlineTolerance);
    }
    const OGRSpatialReference& own = map.Georef().Reference().Srs();
    if (map.Outline(own, outline, kept) && map.PixelSize(own, sizeX, sizeY)) {
        const TPlaneBox box = BoxOf(outline);
        part.OwnPixels = int64_t{GridPixels(box.Width(), sizeX)} * GridPixels(box.Height(), sizeY);
    }
    return part;
}

std::optional<TSurveyedMap> SurveyMap(const TExportMap& map, double maxFitPixels, TReferenceCache& references,
                                      const TPlanes& planes) {
    if (map.ImagePath.empty())
        return std::nullopt;
    auto placed = PlaceMap(*map.Item, map.ImagePath, references, maxFitPixels, false);
    if (!placed)
        return std::nullopt;
    TSurveyedMap surveyed;
    if (!MapZoom(placed.value(), *planes.Mercator, surveyed.Zoom))
        return std::nullopt;
    surveyed.ImagePixels = int64_t{placed.value().Width()} * placed.value().Height();
    if (!placed.value().PixelSize(*planes.Wgs84, surveyed.DegreesX, surveyed.DegreesY))
        surveyed.DegreesX = surveyed.DegreesY = 0;
    surveyed.Cut = SurveyPart(placed.value(), false, planes, surveyed.DegreesX, surveyed.DegreesY);
    surveyed.Whole = SurveyPart(placed.value(), true, planes, surveyed.DegreesX, surveyed.DegreesY);
    return surveyed;
}

// What the estimate adds up.
struct TCounts {
    double ReadPixels = 0, WrittenPixels = 0, Bytes = 0;
};

double BytesPerPixel(bool jpeg) {
    return jpeg ? Rates.JpegBytesPerPixel : Rates.LosslessBytesPerPixel;
}

// The KMZ's overlays of one map that show a part of it, and their pixels: the map warped to degrees on the
// grid of its own pixel there, cut into tiles, those wholly outside what is kept left out.
void CountKmz(const TSurveyedMap& map, const TSurveyedPart& part, TExportEstimate& estimate,
              TCounts& counts) {
    if (part.Degrees.empty())
        return;
    const TPlaneBox& box = part.DegreesBox;
    const int width = GridPixels(box.Width(), map.DegreesX), height = GridPixels(box.Height(), map.DegreesY);
    std::vector<TPlanePoint> pixels;
    pixels.reserve(part.Degrees.size());
    for (const auto& p : part.Degrees)
        pixels.push_back({(p.X - box.MinX) / map.DegreesX, (box.MaxY - p.Y) / map.DegreesY});
    int64_t tiles = 0;
    for (const TPixelRect& t : KmzTiles(width, height))
        if (ShowsInside(pixels, t.X, t.Y, t.X + t.Width, t.Y + t.Height)) {
            ++tiles;
            estimate.Pixels += int64_t{t.Width} * t.Height;
        }
    estimate.Tiles += tiles;
    estimate.Files +=
        (tiles + static_cast<int64_t>(MaxKmzTilesPerFile) - 1) / static_cast<int64_t>(MaxKmzTilesPerFile);
    counts.ReadPixels += static_cast<double>(map.ImagePixels);
    counts.WrittenPixels += static_cast<double>(width) * height;
}

// A tile set's tiles level by level, from the deepest: at each level the tiles of the maps drawn there first
// and those of the level below, scaled down.
void CountTileSet(const std::vector<std::pair<const TSurveyedMap*, const TSurveyedPart*>>& parts,
                  const TExportOptions& options, TExportEstimate& estimate, TCounts& counts) {
    std::vector<int> zooms;
    zooms.reserve(parts.size());
    for (const auto& p : parts)
        zooms.push_back(p.first->Zoom);
    const TTileLevels levels = TileLevels(zooms, options);
    estimate.MinZoom = levels.Min;
    estimate.MaxZoom = levels.Max;
    std::map<int, TTileCover> first;
    estimate.Placed = 0;
    for (const auto& [map, part] : parts) {
        if (BelowLevels(map->Zoom, levels))
            continue;
        const int zoom = FirstLevel(map->Zoom, levels);
        first[zoom].AddOutline(part->Mercator, zoom);
        counts.ReadPixels += static_cast<double>(map->ImagePixels);
        ++estimate.Placed;
    }
    estimate.LevelTiles.assign(static_cast<size_t>(levels.Max - levels.Min) + 1, 0);
    TTileCover level;
    for (int z = levels.Max; z >= levels.Min; --z) {
        if (z < levels.Max)
            level = level.Above();
        if (auto drawn = first.find(z); drawn != first.end())
            level.Add(drawn->second);
        estimate.LevelTiles[static_cast<size_t>(z - levels.Min)] = level.Count();
        estimate.Tiles += level.Count();
    }
    const double tilePixels = double{TilePixels} * TilePixels;
    estimate.Pixels = static_cast<int64_t>(static_cast<double>(estimate.Tiles) * tilePixels);
    estimate.Files = estimate.Tiles > 0 ? 1 : 0;
    counts.WrittenPixels += static_cast<double>(estimate.Pixels);
    counts.Bytes += static_cast<double>(estimate.Pixels) * BytesPerPixel(options.Tiles == TTileImage::Jpeg);
}

} // namespace

TExportSurvey SurveyExport(const std::vector<TExportMap>& maps, double maxFitPixels,
                           const std::atomic<bool>* stop) {
    TExportSurvey survey;
    survey.Maps = maps.size();
    auto mercator = EpsgReference(3857);
    auto wgs84 = EpsgReference(4326);
    if (!mercator || !wgs84)
        return survey;
    const TPlanes planes{mercator.value(), wgs84.value()};
    TReferenceCache references;
    // What GDAL and PROJ say of a map that cannot be placed is the export's to tell, map by map.
    CPLPushErrorHandler(CPLQuietErrorHandler);
    for (const auto& map : maps) {
        if (stop && stop->load())
            break;
        if (auto surveyed = SurveyMap(map, maxFitPixels, references, planes))
            survey.Placed.push_back(std::move(*surveyed));
    }
    CPLPopErrorHandler();
    return survey;
}

TExportEstimate EstimateExport(const TExportSurvey& survey, const TExportOptions& options) {
    TExportEstimate estimate;
    TCounts counts;
    std::vector<std::pair<const TSurveyedMap*, const TSurveyedPart*>> parts;
    for (const auto& map : survey.Placed) {
        const TSurveyedPart& part = options.KeepWholeImage ? map.Whole : map.Cut;
        if (part.Placed)
            parts.emplace_back(&map, &part);
    }
    estimate.Placed = parts.size();
    switch (options.Format) {
    case TExportFormat::Cog:
        for (const auto& [map, part] : parts) {
            estimate.Pixels += part->OwnPixels;
            counts.ReadPixels += static_cast<double>(map->ImagePixels);
        }
        counts.WrittenPixels = static_cast<double>(estimate.Pixels) * WithOverviews;
        counts.Bytes = counts.WrittenPixels * BytesPerPixel(options.LossyCog);
        estimate.Files = static_cast<int64_t>(parts.size());
        break;
    case TExportFormat::MbTiles:
    case TExportFormat::Gpkg:
        if (!parts.empty())
            CountTileSet(parts, options, estimate, counts);
        break;
    case TExportFormat::Kmz:
        for (const auto& [map, part] : parts)
            CountKmz(*map, *part, estimate, counts);
        counts.Bytes = static_cast<double>(estimate.Pixels) * Rates.JpegBytesPerPixel;
        break;
    case TExportFormat::Vrt:
        // Files that name the images: nothing is read but their headers, and a few kilobytes are written.
        counts.Bytes = Rates.VrtBytesPerMap * static_cast<double>(parts.size());
        estimate.Files = parts.empty() ? 0 : 2 + 2 * static_cast<int64_t>(parts.size());
        break;
    }
    estimate.Bytes = static_cast<int64_t>(counts.Bytes);
    estimate.Seconds = (counts.ReadPixels + counts.WrittenPixels) / Rates.PixelsPerSecond;
    return estimate;
}

} // namespace geo
