#include "operations/geo/MapExportRows.h"

#include "platform/Files.h"

namespace velmora {

TExportRows::TExportRows(const TMapRows& rows) {
    for (const auto& row : rows) {
        if (!row->Checked)
            continue;
        lines_.push_back(std::make_unique<TRowLines>(*row));
        geo::TExportMap map{&row->Data, &row->Texts, {}};
        if (row->Data.Correct)
            map.ImagePath = platform::JoinPath(mapfiles::GetImageDir(row->Texts, row->Data),
                                               row->Texts[mapfiles::colImageName]);
        maps_.push_back(std::move(map));
    }
}

} // namespace velmora
