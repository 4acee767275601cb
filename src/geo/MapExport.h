#pragma once

// Takes marked maps out of the collection into the formats other tools read, every image warped by GDAL
// from the map's calibration and cut along its moving-map border:
//   - Cloud-Optimized GeoTIFF, one per map, in the map's own projection or a chosen EPSG code;
//   - one tile set for all the maps, MBTiles or GeoPackage tiles in Web Mercator, whose zoom levels run
//     from the smallest to the largest scale among the maps, the larger scale drawn on top where they
//     overlap;
//   - KMZ for GPS units that take custom maps: JPEG tiles of at most 1024x1024 pixels, at most 100 in a file;
//   - a VRT mosaic of the maps with their footprints as a GeoPackage layer beside it.
//
// A map that cannot be placed (unknown datum, too few calibration points, no image) is skipped with its
// reason and the others go on. Everything is written under temporary names first (StagedOutput).

#include "geo/GeoResult.h"
#include "mapfiles/MapItem.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace geo {

enum class TExportFormat { Cog, MbTiles, Gpkg, Kmz, Vrt };
enum class TTileImage { Jpeg, Png };

/// The names velmora-cli and the window give the formats ("cog", "mbtiles", "gpkg", "kmz", "vrt").
const char* FormatName(TExportFormat format);
bool ParseFormatName(const std::string& name, TExportFormat& out);
/// Whether the format writes one file for all the maps (its destination a file) rather than files into a
/// folder.
bool WritesOneFile(TExportFormat format);

/// The zoom level unknown or left to the maps' scales.
inline constexpr int ZoomFromScales = -1;

struct TExportOptions {
    TExportFormat Format = TExportFormat::Cog;
    /// The output's projection as an EPSG code. 0: each map's own projection for COG, Web Mercator for a VRT
    /// mosaic. Tile sets are always in Web Mercator, KMZ always in WGS 84 degrees.
    int Epsg = 0;
    /// Keep the collars and legends outside the moving-map border.
    bool KeepWholeImage = false;
    /// The tiles of MBTiles and GeoPackage.
    TTileImage Tiles = TTileImage::Jpeg;
    /// COG compressed as JPEG instead of losslessly.
    bool LossyCog = false;
    int JpegQuality = 85;
    /// The tile set's zoom levels; ZoomFromScales takes them from the maps.
    int MinZoom = ZoomFromScales;
    int MaxZoom = ZoomFromScales;
    /// GDAL's block cache and the warper's working memory: what keeps an export of huge images bounded.
    int64_t CacheBytes = int64_t{256} << 20;
    int WarpMemoryMB = 256;
    /// As for footprints: a map whose calibration points disagree by more is not placed.
    double MaxFitPixels = 30;
};

struct TExportMap {
    const mapfiles::TItemData* Item = nullptr;
    /// The row's texts; the VRT mosaic's footprint layer carries them.
    const mapfiles::TMapTexts* Texts = nullptr;
    /// Where the image was found; empty when it was not.
    std::string ImagePath;
};

struct TExportEvents {
    /// One line per map ("<map file> - exported", "<map file> - skipped: <reason>") and warnings.
    std::function<void(const std::string& line)> Log;
    /// The share done, 0 to 1.
    std::function<void(double done)> Progress;
    /// Set to stop: the export ends as soon as GDAL returns, leaving nothing behind.
    const std::atomic<bool>* Cancel = nullptr;
};

struct TExportSummary {
    size_t Exported = 0;
    size_t Skipped = 0;
    /// The files written, relative to the destination folder.
    std::vector<std::string> Files;
};

/// Exports the maps to destination: a folder for COG, KMZ and VRT (made when missing; the VRT mosaic is
/// "mosaic.vrt" there), the file for MBTiles and GeoPackage. Fails, leaving no file behind, when nothing
/// could be written, when cancelled ("cancelled") or when no map could be placed.
Result<TExportSummary> ExportMaps(const std::vector<TExportMap>& maps, const std::string& destination,
                                  const TExportOptions& options, const TExportEvents& events);

/// The Web Mercator zoom level whose pixels come nearest to metresPerPixel there (on the equator).
int ZoomForPixelSize(double metresPerPixel);
/// The side of a pixel at zoom, in Web Mercator metres.
double PixelSizeAtZoom(int zoom);

} // namespace geo
