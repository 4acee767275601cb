#include "geo/MapExport.h"

#include "geo/ExportJob.h"
#include "geo/TileGrid.h"
#include "platform/Files.h"

#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace geo {
namespace {

// Web Mercator's pixel at zoom 0: the equator's length over one tile of 256 pixels.
constexpr double ZoomZeroPixel = 2 * 3.14159265358979323846 * 6378137.0 / 256;
constexpr int DeepestZoom = 24;

// The part of the progress the plan (every image opened and placed) takes.
constexpr double PlanShare = 0.02;

struct TFormatName {
    TExportFormat Format;
    const char* Name;
};
constexpr TFormatName FormatNames[] = {{TExportFormat::Cog, "cog"},
                                       {TExportFormat::MbTiles, "mbtiles"},
                                       {TExportFormat::Gpkg, "gpkg"},
                                       {TExportFormat::Kmz, "kmz"},
                                       {TExportFormat::Vrt, "vrt"}};

// The name a map's files get: its map file's name without the extension, with "-2", "-3" ... where two
// maps of different folders share one.
std::string UniqueStem(const std::string& mapFile, std::set<std::string>& taken) {
    const std::string stem = FileStem(mapFile);
    std::string name = stem;
    for (int n = 2; !taken.insert(name).second; ++n)
        name = stem + "-" + std::to_string(n);
    return name;
}

std::vector<TMapPlan> PlanMaps(TExportJob& job, const TProgressSpan& span) {
    std::vector<TMapPlan> plans;
    std::set<std::string> stems;
    for (size_t i = 0; i < job.Maps.size(); ++i) {
        const TExportMap& map = job.Maps[i];
        TMapPlan plan;
        plan.Index = i;
        if (map.ImagePath.empty()) {
            job.Skipped(plan, "image not found");
            continue;
        }
        auto placed = PlaceMap(*map.Item, map.ImagePath, job.References, job.Options.MaxFitPixels,
                               job.Options.KeepWholeImage);
        if (!placed) {
            job.Skipped(plan, placed.error().Text);
            continue;
        }
        if (!placed.value().Bounds(*job.Mercator, plan.Mercator) ||
            !MapZoom(placed.value(), *job.Mercator, plan.Zoom)) {
            job.Skipped(plan, "a corner cannot be transformed to WGS 84");
            continue;
        }
        plan.Pixels = int64_t{placed.value().Width()} * placed.value().Height();
        plan.Stem = UniqueStem(map.Item->MapFileName, stems);
        plans.push_back(std::move(plan));
        if (job.Events.Progress)
            job.Events.Progress(span.From + (span.To - span.From) * static_cast<double>(i + 1) /
                                                static_cast<double>(job.Maps.size()));
    }
    return plans;
}

Result<void> WriteFormat(TExportJob& job, const TProgressSpan& span) {
    switch (job.Options.Format) {
    case TExportFormat::Cog:
        return WriteCogs(job, span);
    case TExportFormat::MbTiles:
    case TExportFormat::Gpkg:
        return WriteTileSet(job, span);
    case TExportFormat::Kmz:
        return WriteKmz(job, span);
    case TExportFormat::Vrt:
        return WriteVrtMosaic(job, span);
    }
    return Failure("unknown format");
}

Result<TExportSummary> ExportQuietly(const std::vector<TExportMap>& maps, const std::string& destination,
                                     const TExportOptions& options, const TExportEvents& events);

} // namespace

const char* FormatName(TExportFormat format) {
    for (const auto& f : FormatNames)
        if (f.Format == format)
            return f.Name;
    return "";
}

bool ParseFormatName(const std::string& name, TExportFormat& out) {
    for (const auto& f : FormatNames)
        if (name == f.Name) {
            out = f.Format;
            return true;
        }
    return false;
}

bool WritesOneFile(TExportFormat format) {
    return format == TExportFormat::MbTiles || format == TExportFormat::Gpkg;
}

int ZoomForPixelSize(double metresPerPixel) {
    if (!(metresPerPixel > 0))
        return 0;
    const double zoom = std::round(std::log2(ZoomZeroPixel / metresPerPixel));
    return static_cast<int>(std::clamp(zoom, 0.0, static_cast<double>(DeepestZoom)));
}

double PixelSizeAtZoom(int zoom) {
    return ZoomZeroPixel / std::ldexp(1.0, zoom);
}

Result<TPlacedMap> TExportJob::Place(const TMapPlan& plan, const std::string& vrtPath) {
    const TExportMap& map = Maps[plan.Index];
    return PlaceMap(*map.Item, map.ImagePath, References, Options.MaxFitPixels, Options.KeepWholeImage,
                    vrtPath);
}

void TExportJob::Log(const std::string& line) const {
    if (Events.Log)
        Events.Log(line);
}

void TExportJob::Exported(const TMapPlan& plan) {
    ++Summary.Exported;
    Log(MapName(plan) + " - exported");
}

void TExportJob::Skipped(const TMapPlan& plan, const std::string& reason) {
    ++Summary.Skipped;
    Log(MapName(plan) + " - skipped: " + reason);
}

Result<std::string> TExportJob::Staged(const std::string& relative) {
    auto path = Output.Staged(relative);
    if (path)
        Summary.Files.push_back(relative);
    return path;
}

void TExportJob::Drop(const std::string& relative) {
    Output.Drop(relative);
    Summary.Files.erase(std::remove(Summary.Files.begin(), Summary.Files.end(), relative),
                        Summary.Files.end());
}

std::string FileStem(const std::string& path) {
    std::string name = platform::PathName(path);
    const auto dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    return name;
}

std::vector<const TMapPlan*> SmallScaleFirst(const std::vector<TMapPlan>& plans) {
    std::vector<const TMapPlan*> order;
    order.reserve(plans.size());
    for (const auto& p : plans)
        order.push_back(&p);
    std::stable_sort(order.begin(), order.end(),
                     [](const TMapPlan* a, const TMapPlan* b) { return a->Zoom < b->Zoom; });
    return order;
}

Result<TExportSummary> ExportMaps(const std::vector<TExportMap>& maps, const std::string& destination,
                                  const TExportOptions& options, const TExportEvents& events) {
    GDALAllRegister();
    // GDAL's complaints reach the user as the reasons of the maps they concern, not as lines of their own
    // (PROJ names every point of a world map's corners that lies off the earth).
    CPLPushErrorHandler(CPLQuietErrorHandler);
    // Side-car .aux.xml files would be left in the staging folder: what the export writes is in the files.
    CPLSetThreadLocalConfigOption("GDAL_PAM_ENABLED", "NO");
    auto exported = ExportQuietly(maps, destination, options, events);
    CPLSetThreadLocalConfigOption("GDAL_PAM_ENABLED", nullptr);
    CPLPopErrorHandler();
    return exported;
}

namespace {

Result<TExportSummary> ExportQuietly(const std::vector<TExportMap>& maps, const std::string& destination,
                                     const TExportOptions& options, const TExportEvents& events) {
    // Process-wide in GDAL: an export is the only user of large images while it runs.
    GDALSetCacheMax64(options.CacheBytes);

    std::string folder = destination, fileName;
    if (WritesOneFile(options.Format)) {
        folder = platform::PathDir(destination).empty() ? "." : platform::PathDir(destination);
        fileName = platform::PathName(destination);
        if (fileName.empty())
            return platform::Error{0, destination, "the destination must be a file"};
    }
    auto output = TStagedOutput::Open(folder);
    if (!output)
        return output.error();
    auto mercator = EpsgReference(3857);
    if (!mercator)
        return mercator.error();

    TExportJob job{maps, options, events, output.value(), fileName, {}, {}, mercator.value(), {}};
    const TProgressSpan whole{&events, 0, 1};
    job.Plans = PlanMaps(job, whole.Part(0, PlanShare));
    if (whole.Cancelled())
        return platform::Error{0, destination, "cancelled"};
    if (job.Plans.empty())
        return platform::Error{0, destination, "no map could be placed"};
    if (auto written = WriteFormat(job, whole.Part(PlanShare, 1)); !written) {
        output.value().Discard();
        return written.error();
    }
    if (whole.Cancelled()) {
        output.value().Discard();
        return platform::Error{0, destination, "cancelled"};
    }
    if (job.Summary.Exported == 0) {
        output.value().Discard();
        return platform::Error{0, destination, "no map could be exported"};
    }
    if (auto committed = output.value().Commit(); !committed)
        return committed.error();
    if (events.Progress)
        events.Progress(1);
    return job.Summary;
}

} // namespace

} // namespace geo
