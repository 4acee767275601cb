#pragma once

// The GDAL programs the export is made of (gdalwarp, gdal_translate, gdalbuildvrt, gdaladdo), run through
// GDAL's library with the words their command lines take, each reporting its share of the progress and
// stopping when the export is cancelled.

#include "geo/MapExport.h"
#include "geo/PlacedMap.h"

#include <string>
#include <vector>

class GDALDataset;

namespace geo {

/// A step's part of the whole export's progress: from From to To of it.
struct TProgressSpan {
    const TExportEvents* Events = nullptr;
    double From = 0, To = 1;

    TProgressSpan Part(double from, double to) const {
        return {Events, From + (To - From) * from, From + (To - From) * to};
    }
    bool Cancelled() const;
};

/// The text GDAL gave for its last failure, or what when it gave none; "cancelled" after a cancel.
platform::Error StepFailure(const std::string& path, const std::string& what, const TProgressSpan& span);

/// gdalwarp of sources to dest with these words; into a dataset that is open already when into is given.
Result<TGdalDataset> Warp(const std::string& dest, GDALDataset* into,
                          const std::vector<GDALDataset*>& sources, const std::vector<std::string>& words,
                          const TProgressSpan& span);
/// gdal_translate of source to dest.
Result<TGdalDataset> Translate(const std::string& dest, GDALDataset& source,
                               const std::vector<std::string>& words, const TProgressSpan& span);
/// gdalbuildvrt of the files, in order (a later one drawn over an earlier one).
Result<TGdalDataset> BuildVrt(const std::string& dest, const std::vector<std::string>& files,
                              const std::vector<std::string>& words, const TProgressSpan& span);
/// gdaladdo of the dataset with these factors.
Result<void> AddOverviews(GDALDataset& ds, const std::string& resampling, std::vector<int> factors,
                          const TProgressSpan& span);
/// Closes the dataset, so that what it buffered is written; fails with GDAL's reason.
Result<void> CloseDataset(TGdalDataset ds, const std::string& path);

/// The warp words every export shares: resampling, all cores, the warper's memory; with the border as the
/// cutline and an alpha band that keeps what lies outside it transparent.
std::vector<std::string> WarpWords(const TPlacedMap& map, const TExportOptions& options);
/// "-t_srs WKT -te ... -tr ..." for a box and pixel size in target.
std::vector<std::string> GridWords(const OGRSpatialReference& target, const TPlaneBox& box, double sizeX,
                                   double sizeY);

} // namespace geo
