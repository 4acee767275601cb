#include "operations/geo/MapExportRows.h"

#include "platform/Files.h"

namespace velmora {

std::vector<geo::TExportMap> MarkedExportMaps(const TMapRows& rows) {
    std::vector<geo::TExportMap> maps;
    for (const auto& row : rows) {
        if (!row->Checked)
            continue;
        geo::TExportMap map{&row->Data, &row->Texts, {}};
        if (row->Data.Correct)
            map.ImagePath = platform::JoinPath(mapfiles::GetImageDir(row->Texts, row->Data),
                                               row->Texts[mapfiles::colImageName]);
        maps.push_back(std::move(map));
    }
    return maps;
}

} // namespace velmora
