// One tile set for all the maps, MBTiles or GeoPackage tiles in Web Mercator. The maps are warped, smaller
// scale first, into one mosaic on the tile grid of the deepest zoom level, so that a larger scale ends on top
// where maps overlap; GDAL cuts the mosaic into tiles and builds the levels above it as overviews.

#include "geo/ExportJob.h"

#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace geo {
namespace {

constexpr int TilePixels = 256;
// Where Web Mercator's tile grid starts, west and south (the grid is square round the equator).
constexpr double GridOrigin = -20037508.342789244;
// A mosaic beyond this many pixels (a world map next to a town plan at the plan's zoom) would fill a disk:
// such a set needs a lower deepest level.
constexpr double MaxMosaicPixels = 17179869184.0; // 2^34

// The part of the tile set's progress that the warps take; cutting into tiles and the levels above follow.
constexpr double WarpShare = 0.7;
constexpr double TileShare = 0.9;

double SnapDown(double v, double step) {
    return GridOrigin + std::floor((v - GridOrigin) / step) * step;
}

double SnapUp(double v, double step) {
    return GridOrigin + std::ceil((v - GridOrigin) / step) * step;
}

std::vector<std::string> TileWords(const TExportJob& job) {
    const bool gpkg = job.Options.Format == TExportFormat::Gpkg;
    const bool jpeg = job.Options.Tiles == TTileImage::Jpeg;
    std::vector<std::string> words = {"-of", gpkg ? "GPKG" : "MBTiles",
                                      "-co", std::string("TILE_FORMAT=") + (jpeg ? "JPEG" : "PNG"),
                                      "-co", "RESAMPLING=NEAREST"};
    if (jpeg)
        words.insert(words.end(), {"-co", "QUALITY=" + std::to_string(job.Options.JpegQuality)});
    if (gpkg)
        words.insert(words.end(), {"-co", "TILING_SCHEME=GoogleMapsCompatible"});
    else
        words.insert(words.end(), {"-co", "NAME=" + FileStem(job.FileName)});
    return words;
}

} // namespace

Result<void> WriteTileSet(TExportJob& job, const TProgressSpan& span) {
    int minZoom = job.Plans.front().Zoom, maxZoom = minZoom;
    TPlaneBox all = job.Plans.front().Mercator;
    for (const auto& p : job.Plans) {
        minZoom = std::min(minZoom, p.Zoom);
        maxZoom = std::max(maxZoom, p.Zoom);
        all.Add(p.Mercator);
    }
    if (job.Options.MaxZoom != ZoomFromScales)
        maxZoom = job.Options.MaxZoom;
    if (job.Options.MinZoom != ZoomFromScales)
        minZoom = job.Options.MinZoom;
    minZoom = std::min(minZoom, maxZoom);

    const double pixel = PixelSizeAtZoom(maxZoom), tile = pixel * TilePixels;
    TPlaneBox grid{SnapDown(all.MinX, tile), SnapDown(std::max(all.MinY, GridOrigin), tile),
                   SnapUp(all.MaxX, tile), SnapUp(std::min(all.MaxY, -GridOrigin), tile)};
    const double width = std::round(grid.Width() / pixel), height = std::round(grid.Height() / pixel);
    if (width * height > MaxMosaicPixels)
        return Failure("the tile set would be " + std::to_string(static_cast<int64_t>(width)) + "x" +
                       std::to_string(static_cast<int64_t>(height)) + " pixels at zoom " +
                       std::to_string(maxZoom) + ": choose a smaller largest zoom level");

    GDALDriver* gtiff = GetGDALDriverManager()->GetDriverByName("GTiff");
    const std::string mosaicPath = job.Output.Scratch("mosaic.tif");
    const char* create[] = {"TILED=YES",         "BLOCKXSIZE=256",   "BLOCKYSIZE=256", "SPARSE_OK=TRUE",
                            "BIGTIFF=IF_NEEDED", "INTERLEAVE=PIXEL", nullptr};
    TGdalDataset mosaic(gtiff
                            ? gtiff->Create(mosaicPath.c_str(), static_cast<int>(width),
                                            static_cast<int>(height), 4, GDT_Byte, const_cast<char**>(create))
                            : nullptr);
    if (!mosaic)
        return StepFailure(mosaicPath, "cannot create the mosaic", span);
    double transform[6] = {grid.MinX, pixel, 0, grid.MaxY, 0, -pixel};
    mosaic->SetGeoTransform(transform);
    mosaic->SetSpatialRef(job.Mercator.get());
    mosaic->GetRasterBand(4)->SetColorInterpretation(GCI_AlphaBand);

    const auto order = SmallScaleFirst(job.Plans);
    const TProgressSpan warps = span.Part(0, WarpShare);
    std::set<const TMapPlan*> warped;
    for (size_t i = 0; i < order.size(); ++i) {
        const TMapPlan& plan = *order[i];
        const TProgressSpan part = warps.Part(static_cast<double>(i) / static_cast<double>(order.size()),
                                              static_cast<double>(i + 1) / static_cast<double>(order.size()));
        auto placed = job.Place(plan);
        if (!placed) {
            job.Skipped(plan, placed.error().Text);
            continue;
        }
        auto words = WarpWords(placed.value(), job.Options);
        // Only the mosaic's chunks under the map: the rest of a large mosaic is neither read nor written.
        words.insert(words.end(), {"-wo", "SKIP_NOSOURCE=YES"});
        auto done = Warp(mosaicPath, mosaic.get(), {&placed.value().Image()}, words, part);
        if (part.Cancelled())
            return Failure("cancelled");
        if (!done) {
            job.Skipped(plan, done.error().Text);
            continue;
        }
        warped.insert(&plan);
    }
    if (warped.empty())
        return {};
    mosaic->FlushCache(false);

    auto path = job.Staged(job.FileName);
    if (!path)
        return path.error();
    auto tiles = Translate(path.value(), *mosaic, TileWords(job), span.Part(WarpShare, TileShare));
    if (!tiles)
        return tiles.error();
    std::vector<int> factors;
    for (int z = maxZoom - 1; z >= minZoom; --z)
        factors.push_back(1 << (maxZoom - z));
    if (auto levels = AddOverviews(*tiles.value(), "AVERAGE", factors, span.Part(TileShare, 1)); !levels)
        return levels.error();
    if (auto closed = CloseDataset(std::move(tiles).value(), path.value()); !closed)
        return closed;
    mosaic.reset();
    for (const auto& plan : job.Plans)
        if (warped.count(&plan))
            job.Exported(plan);
    return {};
}

} // namespace geo
