#pragma once

// A footprint as polygons in the plane of longitude and latitude. On the earth an outline is a closed curve;
// in that plane it may cross the 180th meridian, where its longitudes jump by a turn, or go round a pole,
// where it never closes. The coverage map and its index take one ring that runs on past 180 degrees; GIS
// files (RFC 7946 for GeoJSON) want polygons within -180 and 180, cut at the meridian, their outer rings
// counter-clockwise.

#include "geo/MapReference.h"

#include <vector>

namespace geo {

/// Which pole an outline goes round, if any.
enum class TPole { None, North, South };

/// The outline (each step between neighbouring places the short way round the earth) as one ring whose
/// longitudes change continuously: across the 180th meridian they run on past 180 or -180. An outline that
/// goes round a pole (its longitudes turn a whole circle) is closed along the pole's own line, so that the
/// ring holds the pole. pole, when given, says which one.
std::vector<TLonLat> ContinuousRing(const std::vector<TLonLat>& outline, TPole* pole = nullptr);

/// The outline (as for ContinuousRing) as polygons within -180 and 180 degrees of longitude, each
/// counter-clockwise, without repeated places: one, or two when it crosses the 180th meridian (the part
/// beyond it taken a turn back). One round a pole runs from -180 to 180 and along the pole's line; one that
/// spans a whole turn or more is the whole world's width. Parts without area are left out.
std::vector<std::vector<TLonLat>> WorldPolygons(const std::vector<TLonLat>& outline);

} // namespace geo
