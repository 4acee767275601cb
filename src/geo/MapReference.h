#pragma once

// The spatial reference a map file declares: its datum line (the fifth line), its "Map Projection" line
// and its "Projection Setup" line (and, for UTM, the zone of its first grid point), read by GDAL, with the
// transformations from the map's plane to longitude and latitude in its own datum and in WGS 84.
//
// Making a transformation costs PROJ a database search of a millisecond or more; a collection uses a few
// references for thousands of maps, so a TReferenceCache keeps each one made. The cache and what it hands
// out belong to one thread.

#include "geo/GeoResult.h"
#include "mapfiles/MapLines.h"

#include <map>
#include <memory>
#include <string>

class OGRSpatialReference;
class OGRCoordinateTransformation;

namespace geo {

/// Longitude and latitude in degrees, east and north positive.
struct TLonLat {
    double Lon = 0;
    double Lat = 0;
};

class TMapReference {
public:
    TMapReference(std::unique_ptr<OGRSpatialReference> srs,
                  std::unique_ptr<OGRCoordinateTransformation> toDatum,
                  std::unique_ptr<OGRCoordinateTransformation> fromDatum,
                  std::unique_ptr<OGRCoordinateTransformation> toWgs84);
    ~TMapReference();
    TMapReference(const TMapReference&) = delete;
    TMapReference& operator=(const TMapReference&) = delete;

    const OGRSpatialReference& Srs() const { return *srs_; }
    /// Whether the plane coordinates are longitude and latitude themselves (a Latitude/Longitude map).
    bool IsGeographic() const { return geographic_; }
    /// The easting after which the plane repeats itself round the earth, where it does so evenly: 360 degrees
    /// on a latitude/longitude map, the equator's length on a Mercator one; zero on every other plane. A map
    /// across the line where such a plane wraps (the 180th meridian, or the meridian opposite Mercator's
    /// central one) lies on both ends of it.
    double EastingPeriod() const { return eastingPeriod_; }

    /// Plane coordinates to longitude and latitude in the map's own datum, the longitude within -180 and 180
    /// degrees (a latitude/longitude map's plane may run on past them); false when PROJ cannot.
    bool ToDatumLonLat(double x, double y, TLonLat& out) const;
    /// Longitude and latitude in the map's datum to plane coordinates.
    bool FromDatumLonLat(const TLonLat& in, double& x, double& y) const;
    /// Plane coordinates to WGS 84 longitude and latitude.
    bool ToWgs84(double x, double y, TLonLat& out) const;

private:
    std::unique_ptr<OGRSpatialReference> srs_;
    std::unique_ptr<OGRCoordinateTransformation> toDatum_, fromDatum_, toWgs84_;
    // Asked for every point, and GDAL's own answer costs a search of the PROJ object each time.
    bool geographic_ = false;
    double eastingPeriod_ = 0;
};

/// The reference of one map file's lines: fails with "unknown datum ...", "unsupported projection ..." or
/// GDAL's own reason for other faults of the header lines.
Result<std::shared_ptr<const TMapReference>> MakeMapReference(const mapfiles::TLines& lines);

/// Keeps the references made, keyed by the header lines they came from.
class TReferenceCache {
public:
    Result<std::shared_ptr<const TMapReference>> Get(const mapfiles::TLines& lines);

private:
    std::map<std::string, Result<std::shared_ptr<const TMapReference>>> made_;
};

} // namespace geo
