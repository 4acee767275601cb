#pragma once

// A map's image made ready for GDAL's warper: the image opened as red, green and blue (a palette or a grey
// image expanded, so that maps of every kind share one mosaic), carrying the map's spatial reference and the
// pixel fit of its calibration as its geotransform, with the moving-map border as the cutline in image
// pixels.
//
// The fit is the one the footprint is computed from: an exported map lies exactly where the coverage map
// draws it.

#include "geo/Footprint.h"
#include "geo/GeoResult.h"
#include "mapfiles/MapItem.h"

#include <memory>
#include <string>
#include <vector>

class OGRSpatialReference;
class GDALDataset;

namespace geo {

struct TCloseGdalDataset {
    void operator()(GDALDataset* ds) const;
};
using TGdalDataset = std::unique_ptr<GDALDataset, TCloseGdalDataset>;

/// A point in some plane: a map's projection, Web Mercator, degrees.
struct TPlanePoint {
    double X = 0, Y = 0;
};

/// A rectangle in a plane, west to east and south to north.
struct TPlaneBox {
    double MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;

    double Width() const { return MaxX - MinX; }
    double Height() const { return MaxY - MinY; }
    void Add(const TPlaneBox& other);
};

/// The box round the points; all zero when there are none.
TPlaneBox BoxOf(const std::vector<TPlanePoint>& points);

class TPlacedMap {
public:
    TPlacedMap(TGdalDataset source, TGdalDataset image, TGeoreference georef,
               std::vector<mapfiles::TMMPXY> outline, bool cut);
    ~TPlacedMap();
    TPlacedMap(TPlacedMap&&) noexcept;
    TPlacedMap& operator=(TPlacedMap&&) noexcept;

    /// The image as GDAL reads it for the warp: three bands, geotransform and spatial reference set.
    GDALDataset& Image() const { return *image_; }
    const TGeoreference& Georef() const { return georef_; }
    int Width() const;
    int Height() const;
    /// The border as a polygon in image pixels (WKT), what the warper cuts along; empty when the whole
    /// image is kept.
    const std::string& CutlineWkt() const { return cutline_; }

    /// Where the kept part (the border, or the frame when the whole image is kept) lies in the plane of
    /// target, its edges followed so that a curved edge's bulge is inside. False when a point of it cannot
    /// be transformed.
    bool Bounds(const OGRSpatialReference& target, TPlaneBox& out) const;
    /// Which outline: what is kept (the border, or the frame when the whole image is kept), whose box Bounds
    /// gives; or the image's frame, whatever is kept.
    enum class TPart { Kept, Frame };
    /// The outline in the plane of target, places along its edges in order. A warp draws the pixels whose
    /// centres lie inside it.
    bool Outline(const OGRSpatialReference& target, std::vector<TPlanePoint>& out,
                 TPart part = TPart::Kept) const;
    /// The size of one pixel at the middle of the image in target's units, across and down: what keeps the
    /// image's detail. A pixel turned in target gives the side of a square of its area both ways.
    bool PixelSize(const OGRSpatialReference& target, double& sizeX, double& sizeY) const;

private:
    // The pixels of the outline, in order.
    std::vector<TPlanePoint> PartPixels(TPart part) const;

    TGdalDataset source_; // the image file itself, which image_ reads (closed after it)
    TGdalDataset image_;
    TGeoreference georef_;
    std::vector<mapfiles::TMMPXY> border_; // the border or the frame
    bool cut_ = true;
    std::string cutline_;
};

/// Opens the map's image and places it. Fails with the reasons the footprint gives ("unknown datum ...",
/// "too few calibration points", ...), with GDAL's reason when the image cannot be read, and when the image
/// is not the size the map file gives (its calibration would not fit it). vrtPath: where the placed image
/// is written as a VRT file that GDAL reopens later; empty keeps it in memory.
Result<TPlacedMap> PlaceMap(const mapfiles::TItemData& item, const std::string& imagePath,
                            TReferenceCache& references, double maxFitPixels, bool keepWholeImage,
                            const std::string& vrtPath = {});

/// A spatial reference from an EPSG code, with longitude first as the plane's X.
Result<std::shared_ptr<OGRSpatialReference>> EpsgReference(int code);

} // namespace geo
