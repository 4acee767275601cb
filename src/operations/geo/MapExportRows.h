#pragma once

// The marked rows of the map list as the export takes them: each map's lines, texts and the image where it
// was found.

#include "geo/MapExport.h"
#include "operations/MapList.h"
#include "operations/RowReload.h"

#include <memory>
#include <vector>

namespace velmora {

/// One entry per marked row, in list order; a map whose image was not found has no image path (the export
/// skips it with "image not found"). The rows hold their facts only: their lines are read again from the
/// files they were read from, and kept while this lives (a file changed since has none, and the export
/// skips it with its reason). The rows must outlive it.
class TExportRows {
public:
    explicit TExportRows(const TMapRows& rows);

    const std::vector<geo::TExportMap>& Maps() const { return maps_; }

private:
    std::vector<std::unique_ptr<TRowLines>> lines_;
    std::vector<geo::TExportMap> maps_;
};

} // namespace velmora
