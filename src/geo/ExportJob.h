#pragma once

// One run of ExportMaps as the format writers share it: the maps that could be placed with what the plan
// found out about them, the staging of the output, the progress and the per-map lines.

#include "geo/GdalSteps.h"
#include "geo/MapExport.h"
#include "geo/PlacedMap.h"
#include "geo/StagedOutput.h"

#include <memory>
#include <string>
#include <vector>

namespace geo {

/// A map that could be placed, as the plan found it.
struct TMapPlan {
    size_t Index = 0;   // in the maps given
    std::string Stem;   // the output's base name, unique within the run
    int Zoom = 0;       // the Web Mercator level nearest its own pixels
    TPlaneBox Mercator; // the kept part in Web Mercator
    int64_t Pixels = 0; // the image's
};

struct TExportJob {
    const std::vector<TExportMap>& Maps;
    const TExportOptions& Options;
    const TExportEvents& Events;
    TStagedOutput& Output;
    /// The file a one-file format is written to, relative to the output's folder.
    std::string FileName;
    std::vector<TMapPlan> Plans; // list order
    TReferenceCache References;
    std::shared_ptr<OGRSpatialReference> Mercator; // EPSG:3857
    TExportSummary Summary;

    /// Places the map again (its image opened anew); vrtPath as for PlaceMap.
    Result<TPlacedMap> Place(const TMapPlan& plan, const std::string& vrtPath = {});
    /// The map file's name, for the log.
    const std::string& MapName(const TMapPlan& plan) const { return Maps[plan.Index].Item->MapFileName; }
    void Log(const std::string& line) const;
    void Exported(const TMapPlan& plan);
    void Skipped(const TMapPlan& plan, const std::string& reason);
    /// A staged file, counted among the files written.
    Result<std::string> Staged(const std::string& relative);
    /// Removes a staged file again (its map failed).
    void Drop(const std::string& relative);
};

/// A file's name without its folder and its last extension: what a map's outputs are named after.
std::string FileStem(const std::string& path);

Result<void> WriteCogs(TExportJob& job, const TProgressSpan& span);
Result<void> WriteTileSet(TExportJob& job, const TProgressSpan& span);
Result<void> WriteKmz(TExportJob& job, const TProgressSpan& span);
Result<void> WriteVrtMosaic(TExportJob& job, const TProgressSpan& span);

/// The plans from the smaller scale to the larger, list order among equal ones: the order in which a
/// mosaic draws them, so that the larger scale ends on top.
std::vector<const TMapPlan*> SmallScaleFirst(const std::vector<TMapPlan>& plans);

} // namespace geo
