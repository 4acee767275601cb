#pragma once

// Where a map lies: its calibration fitted in its own projection, and the footprint, the polygon of its
// moving-map border (or of its image frame when it has no border) in WGS 84 longitude and latitude.

#include "geo/GeoResult.h"
#include "geo/MapReference.h"
#include "geo/PixelFit.h"
#include "mapfiles/MapItem.h"

#include <memory>
#include <optional>
#include <vector>

namespace geo {

/// A map's pixels placed on the earth.
class TGeoreference {
public:
    TGeoreference(std::shared_ptr<const TMapReference> reference, TPixelFit fit)
        : reference_(std::move(reference)), fit_(fit) {}

    const TMapReference& Reference() const { return *reference_; }
    const TPixelFit& Fit() const { return fit_; }

    /// A pixel's longitude and latitude in WGS 84; false when PROJ cannot transform it or the pixel lies off
    /// the earth in the map's projection.
    bool PixelToWgs84(double px, double py, TLonLat& out) const;
    /// A pixel's longitude and latitude in the map's own datum; false as for PixelToWgs84.
    bool PixelToDatum(double px, double py, TLonLat& out) const;

private:
    std::shared_ptr<const TMapReference> reference_;
    TPixelFit fit_;
};

/// Fits the map's calibration points in the map's projection. Fails with the reference's reason, "too few
/// calibration points", "calibration points in a line", when a point's place cannot be projected, or with
/// "calibration points disagree by N pixels" when a point lies more than maxFitPixels from the fit (a
/// degree, a hemisphere or a digit typed wrong): such a fit would put the map somewhere else.
///
/// On a plane that wraps round the earth (latitude/longitude, Mercator) the points are taken on whichever end
/// of it fits them together, so that a map across the line where it wraps (the 180th meridian on a
/// latitude/longitude map) is one continuous plane.
Result<TGeoreference> Georeference(const mapfiles::TLines& lines, TReferenceCache& references,
                                   double maxFitPixels);

/// The moving-map border points, or no value when the file has no complete, readable border.
std::optional<std::vector<mapfiles::TMMPXY>> ReadBorder(const mapfiles::TLines& lines);

/// The pixels whose places make a map's outline: its moving-map border points when the file has a complete
/// one, else the image frame from IWH. Fails when it has neither.
Result<std::vector<mapfiles::TMMPXY>> OutlinePixels(const mapfiles::TItemData& item);

struct TFootprint {
    /// The outline's corners in WGS 84, in the order of the pixels they come from.
    std::vector<TLonLat> Corners;
    /// How well the calibration points agree with the fit, in pixels.
    double RmsPixels = 0;
    double MaxPixels = 0;
    /// The corners with the middle of every edge that runs the long way round the earth added after the
    /// corner it leaves: a map of the whole world whose corners stop short of the 180th meridian jumps from
    /// west to east like a map across that meridian, and only the edge's middle tells the two apart. What the
    /// coverage map draws and searches. Round a pole, places along every edge as well, which bends there.
    std::vector<TLonLat> Outline;
};

/// The map's footprint in WGS 84; fails as Georeference does.
Result<TFootprint> ComputeFootprint(const mapfiles::TItemData& item, TReferenceCache& references,
                                    double maxFitPixels);

} // namespace geo
