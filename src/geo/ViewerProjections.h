#pragma once

// Projections of the map viewer's format that GDAL's reader of map files does not know: the national and
// state grids with their fixed parameters, and the projections whose parameters the "Projection Setup" line
// gives. The one name of the format left out is "State Plane Coordinate System": its files name no zone,
// and without one it is no projection at all, so such a map stays unplaced as "unsupported projection".

#include <ogr_spatialref.h>

#include <string_view>

namespace geo {

/// Whether the projection name (as the map files spell it after "Map Projection,") is one of these.
bool IsViewerProjection(std::string_view name);

/// Makes srs, a geographic reference in the map's datum, the projected one that the map viewer's projection
/// name stands for, its parameters taken from the "Projection Setup" line where the projection has any
/// (latitude of origin, central meridian, scale, false easting and northing, the two standard parallels,
/// the viewpoint's height; a blank field as zero and a blank scale as one). False when the name is none of
/// them or GDAL refuses the parameters.
bool SetViewerProjection(OGRSpatialReference& srs, std::string_view name, std::string_view setupLine);

} // namespace geo
