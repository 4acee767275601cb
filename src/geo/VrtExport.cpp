// A VRT mosaic for a GIS: "mosaic.vrt" over one warped VRT per map in "maps/", each reading the map's image
// where it lies (no pixel is copied), cut along the border, the larger scale drawn over the smaller; and the
// maps' footprints as the layer "footprints" of "footprints.gpkg" beside it.
//
// The files refer to each other by paths relative to themselves, so the set can be moved as a whole; the
// images are named by their full paths.

#include "geo/ExportJob.h"
#include "geo/FootprintExport.h"

#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include <algorithm>

namespace geo {
namespace {

constexpr const char* MapsFolder = "maps/";
constexpr double MapsShare = 0.8;

Result<std::string> WriteWarpedVrt(TExportJob& job, const TMapPlan& plan, const OGRSpatialReference& target,
                                   const TProgressSpan& span) {
    auto source = job.Staged(MapsFolder + plan.Stem + ".vrt");
    if (!source)
        return source.error();
    auto placed = job.Place(plan, source.value());
    if (!placed)
        return placed.error();
    TPlaneBox box;
    double sizeX = 0, sizeY = 0;
    if (!placed.value().Bounds(target, box) || !placed.value().PixelSize(target, sizeX, sizeY))
        return Failure("a corner cannot be transformed to the chosen projection");
    auto warpedPath = job.Staged(MapsFolder + plan.Stem + ".warped.vrt");
    if (!warpedPath)
        return warpedPath.error();
    auto words = WarpWords(placed.value(), job.Options);
    for (auto& w : GridWords(target, box, sizeX, sizeY))
        words.push_back(std::move(w));
    words.insert(words.end(), {"-of", "VRT"});
    auto warped = Warp(warpedPath.value(), nullptr, {&placed.value().Image()}, words, span);
    if (!warped)
        return warped.error();
    if (auto closed = CloseDataset(std::move(warped).value(), warpedPath.value()); !closed)
        return closed.error();
    return warpedPath.value();
}

} // namespace

Result<void> WriteVrtMosaic(TExportJob& job, const TProgressSpan& span) {
    auto target = EpsgReference(job.Options.Epsg != 0 ? job.Options.Epsg : 3857);
    if (!target)
        return target.error();
    const auto order = SmallScaleFirst(job.Plans);
    const TProgressSpan maps = span.Part(0, MapsShare);
    std::vector<std::string> warped;
    std::vector<const TMapPlan*> done;
    for (size_t i = 0; i < order.size(); ++i) {
        const TMapPlan& plan = *order[i];
        const TProgressSpan part = maps.Part(static_cast<double>(i) / static_cast<double>(order.size()),
                                             static_cast<double>(i + 1) / static_cast<double>(order.size()));
        auto path = WriteWarpedVrt(job, plan, *target.value(), part);
        if (part.Cancelled())
            return Failure("cancelled");
        if (!path) {
            job.Drop(MapsFolder + plan.Stem + ".vrt");
            job.Drop(MapsFolder + plan.Stem + ".warped.vrt");
            job.Skipped(plan, path.error().Text);
            continue;
        }
        warped.push_back(path.value());
        done.push_back(&plan);
    }
    if (warped.empty())
        return {};

    auto mosaicPath = job.Staged("mosaic.vrt");
    if (!mosaicPath)
        return mosaicPath.error();
    auto mosaic =
        BuildVrt(mosaicPath.value(), warped, {"-resolution", "highest"}, span.Part(MapsShare, 0.95));
    if (!mosaic)
        return mosaic.error();
    if (auto closed = CloseDataset(std::move(mosaic).value(), mosaicPath.value()); !closed)
        return closed;

    // The footprints of the maps in the mosaic, in list order.
    std::vector<Result<TFootprint>> footprints;
    std::vector<TExportedMap> layer;
    footprints.reserve(job.Plans.size());
    layer.reserve(job.Plans.size());
    for (const auto& plan : job.Plans) {
        if (std::find(done.begin(), done.end(), &plan) == done.end() || !job.Maps[plan.Index].Texts)
            continue;
        footprints.push_back(
            ComputeFootprint(*job.Maps[plan.Index].Item, job.References, job.Options.MaxFitPixels));
        layer.push_back({job.Maps[plan.Index].Texts, &footprints.back()});
    }
    auto footprintsPath = job.Staged("footprints.gpkg");
    if (!footprintsPath)
        return footprintsPath.error();
    if (auto written = WriteFootprints(footprintsPath.value(), layer); !written)
        return written;
    for (const auto& plan : job.Plans)
        if (std::find(done.begin(), done.end(), &plan) != done.end())
            job.Exported(plan);
    return {};
}

} // namespace geo
