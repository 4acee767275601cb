#pragma once

// The "MMPLL" lines: the longitude and latitude of each moving-map border point, which the map viewer
// writes when it saves a map and which edits of the border leave out. They are given in the map's own
// datum, not in WGS 84: files saved by the map viewer agree with the map's datum to a millionth of a
// degree and differ from WGS 84 by the datum shift.

#include "geo/Footprint.h"
#include "geo/GeoResult.h"
#include "mapfiles/MapItem.h"

#include <string>
#include <vector>

namespace geo {

/// The longitude and latitude of every moving-map border point, in order, the longitudes within -180 and
/// 180 degrees. Fails when the map cannot be placed (Georeference) or its border cannot be read; a border of
/// no points gives none.
Result<std::vector<TLonLat>> BorderLonLats(const mapfiles::TItemData& item, TReferenceCache& references,
                                           double maxFitPixels);

/// One line as the map viewer writes it: "MMPLL, 1, -13.131390,   1.569273".
std::string FormatMMPLL(int number, const TLonLat& place);

/// Puts one "MMPLL" line per place right after the border's "MMPXY" lines, in place of the "MMPLL" lines
/// that follow the "MMPNUM" line; every other line stays as it is. False, nothing changed, when the file
/// has no "MMPNUM" line with a number.
bool WriteMMPLL(mapfiles::TLines& lines, const std::vector<TLonLat>& places);

} // namespace geo
