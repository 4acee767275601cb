#include "operations/RowReload.h"

#include "mapfiles/MapItem.h"

#include <utility>

namespace velmora {

platform::Result<void> ReloadRow(TMapRow& row) {
    // The reader sets the check mark as soon as it knows whether the image is found, before it reads the
    // rest; a later fault in the file must not undo that. Texts 5 and 6 show how far it got: once the image
    // tests ran, at least one of them holds a text.
    auto& found = row.Texts[mapfiles::colImageFound];
    auto& near = row.Texts[mapfiles::colImageNear];
    std::string oldFound = std::exchange(found, {});
    std::string oldNear = std::exchange(near, {});
    auto loaded = mapfiles::LoadMapItem(row.Data, row.Texts);
    if (!loaded && found.empty() && near.empty()) {
        found = std::move(oldFound); // stopped before the image tests: the row keeps its texts
        near = std::move(oldNear);
    } else {
        row.Checked = row.Data.Correct;
    }
    row.LoadError = loaded ? std::string() : loaded.error().Text;
    return loaded;
}

} // namespace velmora
