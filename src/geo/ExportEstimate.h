#pragma once

// What an export is expected to write and take, told before it starts. The maps' files are read once
// (SurveyExport opens every image's header and places the map, which takes a while on a large collection);
// the estimate is then worked out from that in memory for whatever options are chosen (EstimateExport), so
// that a window can follow every change of an option at once.
//
// The estimate counts what the writers write, through the tile arithmetic they use (TileGrid): a tile set's
// tiles level by level, each map from its own zoom level up; a COG's and a KMZ's pixels from the map's own
// size. Bytes and time follow from those counts with the rates below, which are a rough figure, not a
// promise.

#include "geo/MapExport.h"
#include "geo/PlacedMap.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace geo {

/// One map as the estimate needs it, with the part of it an export keeps.
struct TSurveyedPart {
    bool Placed = false;
    /// The COG's pixels, in the map's own projection.
    int64_t OwnPixels = 0;
    /// The outline of what is kept in Web Mercator metres and in WGS 84 degrees (longitude as X), thinned
    /// where its edges run straight; empty when it cannot be transformed there.
    std::vector<TPlanePoint> Mercator, Degrees;
    /// The box round what is kept in degrees: the KMZ's grid starts at its corner.
    TPlaneBox DegreesBox;
};

struct TSurveyedMap {
    /// The Web Mercator level nearest the map's pixels.
    int Zoom = 0;
    /// The image's own.
    int64_t ImagePixels = 0;
    /// A pixel's side in WGS 84 degrees, across and down: the grid of the KMZ's overlays.
    double DegreesX = 0, DegreesY = 0;
    /// Cut along the moving-map border, and the whole image kept.
    TSurveyedPart Cut, Whole;
};

struct TExportSurvey {
    /// The maps given, placed or not.
    size_t Maps = 0;
    /// The maps that could be placed, in the order given.
    std::vector<TSurveyedMap> Placed;
};

/// Reads what an estimate needs of the maps: each image's header, and where the map lies. Stops early,
/// with what it has, when stop is set.
TExportSurvey SurveyExport(const std::vector<TExportMap>& maps, double maxFitPixels,
                           const std::atomic<bool>* stop = nullptr);

struct TExportEstimate {
    /// The maps the export takes: those placed, in a tile set those not below its smallest level.
    size_t Placed = 0;
    int64_t Bytes = 0;
    double Seconds = 0;
    /// The pixels written at full resolution: the COGs', the KMZ overlays', the tile set's tiles'.
    int64_t Pixels = 0;
    /// The tile set's tiles, or the KMZ's overlays.
    int64_t Tiles = 0;
    /// The files written (a tile set's one, a COG per map, a KMZ per 100 overlays of a map, a VRT mosaic's).
    int64_t Files = 0;
    /// The tile set's levels and its tiles at each, from MinZoom.
    int MinZoom = ZoomFromScales, MaxZoom = ZoomFromScales;
    std::vector<int64_t> LevelTiles;
};

/// The estimate for these options, worked out in memory from the survey.
TExportEstimate EstimateExport(const TExportSurvey& survey, const TExportOptions& options);

} // namespace geo
