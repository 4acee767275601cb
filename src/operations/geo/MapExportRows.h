#pragma once

// The marked rows of the map list as the export takes them: each map's lines, texts and the image where it
// was found.

#include "geo/MapExport.h"
#include "operations/MapList.h"

#include <vector>

namespace velmora {

/// One entry per marked row, in list order; a map whose image was not found has no image path (the export
/// skips it with "image not found"). The rows must outlive the entries.
std::vector<geo::TExportMap> MarkedExportMaps(const TMapRows& rows);

} // namespace velmora
