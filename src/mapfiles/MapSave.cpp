#include "mapfiles/MapSave.h"

#include "platform/FileSave.h"

namespace mapfiles {

std::string JoinMapLines(const TLines& lines) {
    size_t size = 0;
    for (const auto& l : lines)
        size += l.size() + 2;
    std::string bytes;
    bytes.reserve(size);
    for (const auto& l : lines) {
        bytes += l;
        bytes += "\r\n";
    }
    return bytes;
}

void SaveMapLines(const TLines& lines, const std::string& path) {
    platform::SysResult r = platform::WriteFileReplacing(path, JoinMapLines(lines));
    if (!r.Ok())
        throw MapFileError(path, "cannot be written: " + r.Text);
}

void SaveMapInPlace(const TLines& lines, const std::string& path, const platform::TFileStamp& stamp) {
    platform::SysResult r = platform::SaveFileInPlace(path, JoinMapLines(lines), &stamp);
    if (r.Code == platform::FileChangedError)
        throw TMapChanged(path, "cannot be written: " + r.Text);
    if (!r.Ok())
        throw MapFileError(path, "cannot be written: " + r.Text);
}

} // namespace mapfiles
