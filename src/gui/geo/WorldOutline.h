#pragma once

// The world's land as polygons in longitude and latitude degrees, read once from the outline shipped in the
// program's resources.

#include <QPolygonF>

#include <vector>

namespace velmora::geoview {

/// Every ring of the land polygons (outer rings and lakes alike: the map draws outlines only).
std::vector<QPolygonF> WorldOutline();

} // namespace velmora::geoview
