// One Cloud-Optimized GeoTIFF per map: warped straight into GDAL's COG writer, which adds the overviews and
// lays the file out for reading over the network.

#include "geo/ExportJob.h"

#include <ogr_spatialref.h>

namespace geo {
namespace {

std::vector<std::string> CogWords(const TExportOptions& options) {
    std::vector<std::string> words = {"-of", "COG", "-co", "NUM_THREADS=ALL_CPUS", "-co", "BIGTIFF=IF_SAFER"};
    if (options.LossyCog) {
        // JPEG keeps no alpha band: GDAL turns it into the file's mask.
        words.insert(words.end(),
                     {"-co", "COMPRESS=JPEG", "-co", "QUALITY=" + std::to_string(options.JpegQuality)});
    } else {
        words.insert(words.end(), {"-co", "COMPRESS=DEFLATE", "-co", "PREDICTOR=YES"});
    }
    return words;
}

Result<void> WriteCog(TExportJob& job, const TMapPlan& plan, const OGRSpatialReference* epsg,
                      const TProgressSpan& span) {
    auto placed = job.Place(plan);
    if (!placed)
        return placed.error();
    const TPlacedMap& map = placed.value();
    const OGRSpatialReference& target = epsg ? *epsg : map.Georef().Reference().Srs();
    TPlaneBox box;
    double sizeX = 0, sizeY = 0;
    if (!map.Bounds(target, box) || !map.PixelSize(target, sizeX, sizeY))
        return Failure("a corner cannot be transformed to the chosen projection");
    auto path = job.Staged(plan.Stem + ".tif");
    if (!path)
        return path.error();
    auto words = WarpWords(map, job.Options);
    for (auto& w : GridWords(target, box, sizeX, sizeY))
        words.push_back(std::move(w));
    for (auto& w : CogWords(job.Options))
        words.push_back(std::move(w));
    auto written = Warp(path.value(), nullptr, {&map.Image()}, words, span);
    if (!written)
        return written.error();
    return CloseDataset(std::move(written).value(), path.value());
}

} // namespace

Result<void> WriteCogs(TExportJob& job, const TProgressSpan& span) {
    std::shared_ptr<OGRSpatialReference> epsg;
    if (job.Options.Epsg != 0) {
        auto made = EpsgReference(job.Options.Epsg);
        if (!made)
            return made.error();
        epsg = made.value();
    }
    const double count = static_cast<double>(job.Plans.size());
    for (size_t i = 0; i < job.Plans.size(); ++i) {
        const TProgressSpan part =
            span.Part(static_cast<double>(i) / count, static_cast<double>(i + 1) / count);
        auto written = WriteCog(job, job.Plans[i], epsg.get(), part);
        if (part.Cancelled())
            return Failure("cancelled");
        if (written) {
            job.Exported(job.Plans[i]);
        } else {
            job.Drop(job.Plans[i].Stem + ".tif");
            job.Skipped(job.Plans[i], written.error().Text);
        }
    }
    return {};
}

} // namespace geo
