#pragma once

// A map image read at a reduced size for the preview: GDAL picks the image's own overviews where it has them
// (OZF, TIFF) and reads every format the collections use. Reading a large image takes a while, so it runs off
// the main thread and can be cancelled between blocks.

#include "geo/GeoResult.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace geo {

struct TPreviewImage {
    int Width = 0, Height = 0;         // the reduced image
    int FullWidth = 0, FullHeight = 0; // the image as the map's pixels count
    /// Width * Height pixels, each four bytes red, green, blue, alpha.
    std::vector<uint8_t> Rgba;
};

/// The image scaled to fit maxSide pixels both ways (never enlarged), with its proportions kept. Fails with
/// GDAL's reason, or with "cancelled" once cancel is set.
Result<TPreviewImage> ReadPreview(const std::string& path, int maxSide, const std::atomic<bool>& cancel);

} // namespace geo
