#include "operations/RowReload.h"

namespace velmora {

void ReloadRow(TMapRow& row) {
    mapfiles::LoadMapItem(row.Data, row.Texts);
    row.Checked = row.Data.Correct;
}

} // namespace velmora
