// One tile set for all the maps, MBTiles or GeoPackage tiles in Web Mercator. Each map is drawn at the
// levels from its own zoom level up, never deeper: a sheet of a whole continent would otherwise be blown up
// over the continent at a town plan's level. The levels are made from the deepest up, each in a sparse
// mosaic of its own on that level's grid: first the maps whose own level it is, then the level below it
// scaled down over them, so that a larger scale ends on top where maps overlap. Only the mosaic's blocks
// that hold pixels are written into the tile set; GDAL leaves a fully transparent tile out.

#include "geo/ExportJob.h"
#include "geo/TileGrid.h"

#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>

namespace geo {
namespace {

constexpr int Bands = 4; // red, green, blue, alpha
// A tile set beyond this many pixels at its deepest level (a world map next to a town plan at the plan's
// zoom) takes too long even where it is empty: such a set needs a lower deepest level.
constexpr double MaxMosaicPixels = 17179869184.0; // 2^34

TTileLevels LevelsOf(const TExportJob& job) {
    std::vector<int> zooms;
    zooms.reserve(job.Plans.size());
    for (const auto& p : job.Plans)
        zooms.push_back(p.Zoom);
    return TileLevels(zooms, job.Options);
}

CPLStringList TileOptions(const TExportJob& job) {
    const bool gpkg = job.Options.Format == TExportFormat::Gpkg;
    const bool jpeg = job.Options.Tiles == TTileImage::Jpeg;
    CPLStringList options;
    options.SetNameValue("TILE_FORMAT", jpeg ? "JPEG" : "PNG");
    options.SetNameValue("RESAMPLING", "NEAREST");
    if (jpeg)
        options.SetNameValue("QUALITY", std::to_string(job.Options.JpegQuality).c_str());
    if (gpkg)
        options.SetNameValue("TILING_SCHEME", "GoogleMapsCompatible");
    else
        options.SetNameValue("NAME", FileStem(job.FileName).c_str());
    return options;
}

// The tile set's level zoom, opened for writing: GDAL shows it as a raster of its own.
TGdalDataset OpenLevel(const std::string& path, int zoom) {
    CPLStringList open;
    open.SetNameValue("ZOOM_LEVEL", std::to_string(zoom).c_str());
    return TGdalDataset(GDALDataset::FromHandle(
        GDALOpenEx(path.c_str(), GDAL_OF_RASTER | GDAL_OF_UPDATE, nullptr, open.List(), nullptr)));
}

// An empty sparse GeoTIFF on the grid of level: its blocks are written only where a map is drawn.
TGdalDataset SparseMosaic(const std::string& path, GDALDataset& level, const OGRSpatialReference& mercator) {
    GDALDriver* gtiff = GetGDALDriverManager()->GetDriverByName("GTiff");
    const char* create[] = {"TILED=YES",         "BLOCKXSIZE=256",   "BLOCKYSIZE=256", "SPARSE_OK=TRUE",
                            "BIGTIFF=IF_NEEDED", "INTERLEAVE=PIXEL", nullptr};
    TGdalDataset mosaic(gtiff ? gtiff->Create(path.c_str(), level.GetRasterXSize(), level.GetRasterYSize(),
                                              Bands, GDT_Byte, const_cast<char**>(create))
                              : nullptr);
    if (!mosaic)
        return mosaic;
    double transform[6];
    level.GetGeoTransform(transform);
    mosaic->SetGeoTransform(transform);
    mosaic->SetSpatialRef(&mercator);
    mosaic->GetRasterBand(Bands)->SetColorInterpretation(GCI_AlphaBand);
    return mosaic;
}

// The mosaic's blocks that hold a visible pixel, written into the level at the same place: the empty rest
// of a mosaic as large as the tile set is neither read nor written.
Result<void> CopyFilledBlocks(GDALDataset& mosaic, GDALDataset& level, const TProgressSpan& span) {
    const int width = mosaic.GetRasterXSize(), height = mosaic.GetRasterYSize();
    std::vector<uint8_t> pixels(size_t{TilePixels} * TilePixels * Bands);
    GDALRasterBand* alpha = mosaic.GetRasterBand(Bands);
    for (int y = 0; y < height; y += TilePixels) {
        if (span.Cancelled())
            return Failure("cancelled");
        for (int x = 0; x < width; x += TilePixels) {
            const int w = std::min(TilePixels, width - x), h = std::min(TilePixels, height - y);
            if (alpha->GetDataCoverageStatus(x, y, w, h) == GDAL_DATA_COVERAGE_STATUS_EMPTY)
                continue;
            if (mosaic.RasterIO(GF_Read, x, y, w, h, pixels.data(), w, h, GDT_Byte, Bands, nullptr, Bands,
                                Bands * w, 1, nullptr) != CE_None)
                return StepFailure(mosaic.GetDescription(), "the mosaic cannot be read", span);
            bool visible = false;
            for (size_t i = Bands - 1; i < static_cast<size_t>(w) * h * Bands && !visible; i += Bands)
                visible = pixels[i] != 0;
            if (!visible)
                continue;
            if (level.RasterIO(GF_Write, x, y, w, h, pixels.data(), w, h, GDT_Byte, Bands, nullptr, Bands,
                               Bands * w, 1, nullptr) != CE_None)
                return StepFailure(level.GetDescription(), "the tiles cannot be written", span);
        }
        if (span.Events && span.Events->Progress)
            span.Events->Progress(span.From +
                                  (span.To - span.From) *
                                      std::min(1.0, static_cast<double>(y + TilePixels) / height));
    }
    return {};
}

// The level below, scaled down into mosaic over what is drawn there already; only the part of it that
// holds the deeper maps is read (with a pixel to spare round it).
Result<void> DrawLevelBelow(GDALDataset& below, const TPlaneBox& deeper, const std::string& mosaicPath,
                            GDALDataset& mosaic, const TProgressSpan& span) {
    double t[6];
    below.GetGeoTransform(t);
    const int x0 = std::max(0, static_cast<int>(std::floor((deeper.MinX - t[0]) / t[1])) - 1);
    const int y0 = std::max(0, static_cast<int>(std::floor((deeper.MaxY - t[3]) / t[5])) - 1);
    const int x1 =
        std::min(below.GetRasterXSize(), static_cast<int>(std::ceil((deeper.MaxX - t[0]) / t[1])) + 1);
    const int y1 =
        std::min(below.GetRasterYSize(), static_cast<int>(std::ceil((deeper.MinY - t[3]) / t[5])) + 1);
    if (x1 <= x0 || y1 <= y0)
        return {};
    auto part = Translate("", below,
                          {"-of", "VRT", "-srcwin", std::to_string(x0), std::to_string(y0),
                           std::to_string(x1 - x0), std::to_string(y1 - y0)},
                          span.Part(0, 0));
    if (!part)
        return part.error();
    auto done = Warp(mosaicPath, &mosaic, {part.value().get()},
                     {"-r", "average", "-multi", "-wo", "NUM_THREADS=ALL_CPUS", "-srcalpha", "-dstalpha",
                      "-wo", "SKIP_NOSOURCE=YES"},
                     span);
    if (!done)
        return done.error();
    return {};
}

} // namespace

Result<void> WriteTileSet(TExportJob& job, const TProgressSpan& span) {
    const TTileLevels levels = LevelsOf(job);
    std::vector<const TMapPlan*> order;
    TPlaneBox all;
    for (const TMapPlan* plan : SmallScaleFirst(job.Plans)) {
        if (BelowLevels(plan->Zoom, levels)) {
            job.Skipped(*plan, "its zoom level " + std::to_string(plan->Zoom) + " lies below the smallest, " +
                                   std::to_string(levels.Min));
            continue;
        }
        if (order.empty())
            all = plan->Mercator;
        else
            all.Add(plan->Mercator);
        order.push_back(plan);
    }
    if (order.empty())
        return {};

    const double pixel = PixelSizeAtZoom(levels.Max), tile = pixel * TilePixels;
    TPlaneBox grid{SnapDown(all.MinX, tile), SnapDown(std::max(all.MinY, GridOrigin), tile),
                   SnapUp(all.MaxX, tile), SnapUp(std::min(all.MaxY, -GridOrigin), tile)};
    const double width = std::round(grid.Width() / pixel), height = std::round(grid.Height() / pixel);
    if (width * height > MaxMosaicPixels)
        return Failure("the tile set would be " + std::to_string(static_cast<int64_t>(width)) + "x" +
                       std::to_string(static_cast<int64_t>(height)) + " pixels at zoom " +
                       std::to_string(levels.Max) + ": choose a smaller largest zoom level");

    auto path = job.Staged(job.FileName);
    if (!path)
        return path.error();
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName(
        job.Options.Format == TExportFormat::Gpkg ? "GPKG" : "MBTiles");
    {
        CPLErrorReset();
        const CPLStringList options = TileOptions(job);
        TGdalDataset tiles(driver ? driver->Create(path.value().c_str(), static_cast<int>(width),
                                                   static_cast<int>(height), Bands, GDT_Byte,
                                                   const_cast<char**>(options.List()))
                                  : nullptr);
        if (!tiles)
            return StepFailure(path.value(), "the tile set cannot be created", span);
        double transform[6] = {grid.MinX, pixel, 0, grid.MaxY, 0, -pixel};
        tiles->SetGeoTransform(transform);
        tiles->SetSpatialRef(job.Mercator.get());
        // The levels above the deepest, empty: each is drawn below.
        std::vector<int> factors;
        for (int z = levels.Max - 1; z >= levels.Min; --z)
            factors.push_back(1 << (levels.Max - z));
        if (auto made = AddOverviews(*tiles, "NONE", factors, span.Part(0, 0)); !made)
            return made.error();
        if (auto closed = CloseDataset(std::move(tiles), path.value()); !closed)
            return closed;
    }

    // A step per map drawn and per level written, for the progress.
    const double steps = static_cast<double>(order.size() + static_cast<size_t>(levels.Max - levels.Min + 1));
    double step = 0;
    auto next = [&] {
        step += 1;
        return span.Part((step - 1) / steps, step / steps);
    };
    std::set<const TMapPlan*> drawn;
    TGdalDataset below;
    std::string belowName;
    std::optional<TPlaneBox> deeper; // the maps drawn at the levels below
    for (int z = levels.Max; z >= levels.Min; --z) {
        TGdalDataset level = OpenLevel(path.value(), z);
        if (!level)
            return StepFailure(path.value(), "the tile set cannot be opened at zoom " + std::to_string(z),
                               span);
        const std::string name = "level-" + std::to_string(z) + ".tif";
        const std::string mosaicPath = job.Output.Scratch(name);
        TGdalDataset mosaic = SparseMosaic(mosaicPath, *level, *job.Mercator);
        if (!mosaic)
            return StepFailure(mosaicPath, "cannot create the mosaic", span);
        TPlaneBox drawnHere;
        bool any = false;
        for (const TMapPlan* plan : order) {
            if (FirstLevel(plan->Zoom, levels) != z)
                continue;
            const TProgressSpan part = next();
            auto placed = job.Place(*plan);
            if (!placed) {
                job.Skipped(*plan, placed.error().Text);
                continue;
            }
            auto words = WarpWords(placed.value(), job.Options);
            // Only the mosaic's chunks under the map: the rest of a large mosaic is neither read nor written.
            words.insert(words.end(), {"-wo", "SKIP_NOSOURCE=YES"});
            auto done = Warp(mosaicPath, mosaic.get(), {&placed.value().Image()}, words, part);
            if (part.Cancelled())
                return Failure("cancelled");
            if (!done) {
                job.Skipped(*plan, done.error().Text);
                continue;
            }
            drawn.insert(plan);
            if (!any)
                drawnHere = plan->Mercator;
            else
                drawnHere.Add(plan->Mercator);
            any = true;
        }
        const TProgressSpan write = next();
        if (below && deeper) {
            if (auto down = DrawLevelBelow(*below, *deeper, mosaicPath, *mosaic, write.Part(0, 0.5)); !down)
                return down.error();
        }
        if (auto copied = CopyFilledBlocks(*mosaic, *level, write.Part(0.5, 1)); !copied)
            return copied;
        if (auto closed = CloseDataset(std::move(level), path.value()); !closed)
            return closed;
        if (any && deeper)
            deeper->Add(drawnHere);
        else if (any)
            deeper = drawnHere;
        if (below) {
            below.reset();
            job.Output.DropScratch(belowName);
        }
        if (deeper) {
            below = std::move(mosaic);
            belowName = name;
        } else {
            mosaic.reset();
            job.Output.DropScratch(name);
        }
    }
    if (below) {
        below.reset();
        job.Output.DropScratch(belowName);
    }
    if (drawn.empty()) {
        job.Drop(job.FileName);
        return {};
    }
    for (const auto& plan : job.Plans)
        if (drawn.count(&plan))
            job.Exported(plan);
    return {};
}

} // namespace geo
