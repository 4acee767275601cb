#include "operations/RowReload.h"

#include "mapfiles/MapItem.h"
#include "platform/FileSave.h"
#include "platform/Files.h"

#include <utility>

namespace velmora {

platform::Result<void> ReloadRowWithLines(TMapRow& row) {
    // Texts 5 and 6 show how far the reader got: once the image tests ran, at least one of them holds a
    // text.
    auto& found = row.Texts[mapfiles::colImageFound];
    auto& near = row.Texts[mapfiles::colImageNear];
    std::string oldFound = std::exchange(found, {});
    std::string oldNear = std::exchange(near, {});
    auto loaded = mapfiles::LoadMapItem(row.Data, row.Texts);
    if (!loaded && found.empty() && near.empty()) {
        found = std::move(oldFound); // stopped before the image tests: the row keeps its texts
        near = std::move(oldNear);
    }
    // A file that could not be read at all (a link to nothing, a file kept from the reader) still shows
    // where it lies, and counts in the folder it lies in.
    if (!loaded && row.Texts[mapfiles::colMapFile].empty()) {
        row.Texts[mapfiles::colMapPath] = platform::PathDir(row.Data.MapFileName);
        row.Texts[mapfiles::colMapFile] = platform::PathName(row.Data.MapFileName);
    }
    // A row that failed holds no lines, lines cut short or those of an earlier read: a command must not
    // take it for a map to write, even when its image was found before the fault.
    row.Checked = loaded && row.Data.Correct;
    row.LoadError = loaded ? std::string() : loaded.error().Text;
    return loaded;
}

platform::Result<void> ReloadRow(TMapRow& row) {
    auto loaded = ReloadRowWithLines(row);
    DropRowLines(row);
    return loaded;
}

void DropRowLines(TMapRow& row) {
    // Moved out and destroyed, which gives the memory back: a string assigned an empty one keeps its buffer.
    const mapfiles::TLines gone(std::move(row.Data.Lines));
    row.Data.Lines.clear();
}

bool RowNeverRead(const TMapRow& row) {
    return !row.Data.Stamp.Valid() && row.Data.Lines.empty();
}

TRowLines::TRowLines(TMapRow& row) : row_(row) {
    if (!row.Data.Lines.empty())
        return;
    const std::string& path = row.Data.MapFileName;
    if (RowNeverRead(row)) {
        read_ = platform::Error{0, path, "the map file was not read"};
        return;
    }
    std::string bytes;
    platform::TFileStamp stamp;
    if (auto read = platform::ReadWholeFile(path, bytes, &stamp); !read) {
        read_ = platform::Error{read.code(), path, "cannot be read: " + read.error().Text};
        return;
    }
    if (!(stamp == row.Data.Stamp)) {
        read_ = platform::Error{platform::FileChangedError, path, "changed by someone else"};
        return;
    }
    try {
        row.Data.Lines.AssignBytes(bytes);
    } catch (const std::length_error&) {
        read_ = platform::Error{0, path, "the file is too large"};
        return;
    }
    drop_ = true;
}

TRowLines::~TRowLines() {
    if (drop_)
        DropRowLines(row_);
}

} // namespace velmora
