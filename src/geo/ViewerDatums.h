#pragma once

// The datums of the map viewer's format as the map viewer itself has them: an ellipsoid from its table and
// three offsets to WGS 84, on the Greenwich meridian. GDAL's reader of map files takes a datum with an EPSG
// code from EPSG instead, with EPSG's ellipsoid and prime meridian, which for some datums is not the map
// viewer's: "Rome 1940" and "Norsk" would count longitudes from Rome and Oslo, "Timbalai 1948" and
// "Viti Levu 1916" would lie on other ellipsoids.

#include <optional>
#include <string>
#include <string_view>

namespace geo {

/// The PROJ definition with its datum, ellipsoid and prime meridian replaced by the datum named in the map's
/// datum line (as the map files spell it, matched as GDAL's reader matches it), its projection and
/// parameters kept. Nothing when the datum is not in the map viewer's table.
std::optional<std::string> WithViewerDatum(std::string_view definition, std::string_view datum);

} // namespace geo
