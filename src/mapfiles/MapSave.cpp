#include "mapfiles/MapSave.h"

#include "platform/FileSave.h"
#include "platform/LineText.h"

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

platform::Result<void> SetPathLine(TLines& lines, std::size_t i, std::string_view path) {
    const platform::Result<std::string> text =
        platform::PathInEncoding(path, platform::EncodingOfTexts(JoinMapLines(lines)));
    if (!text)
        return text.error();
    lines.Set(i, text.value());
    return {};
}

namespace {

platform::Result<void> WriteError(const platform::Result<void>& written, const std::string& path) {
    if (written)
        return {};
    return platform::Error{written.code(), path, "cannot be written: " + written.error().Text};
}

} // namespace

platform::Result<void> SaveMapLines(const TLines& lines, const std::string& path) {
    return WriteError(platform::WriteFileReplacing(path, JoinMapLines(lines)), path);
}

platform::Result<void> SaveMapInPlace(const TLines& lines, const std::string& path,
                                      const platform::TFileStamp& stamp) {
    return WriteError(platform::SaveFileInPlace(path, JoinMapLines(lines), &stamp), path);
}

platform::Result<void> SaveMapLines(const TLines& lines, const platform::TFolder& folder,
                                    std::string_view name) {
    return WriteError(platform::WriteFileReplacing(folder, name, JoinMapLines(lines)), folder.PathOf(name));
}

platform::Result<void> SaveMapInPlace(const TLines& lines, const platform::TFolder& folder,
                                      std::string_view name, const platform::TFileStamp& stamp) {
    return WriteError(platform::SaveFileInPlace(folder, name, JoinMapLines(lines), &stamp),
                      folder.PathOf(name));
}

platform::Result<void> PrepareMapSave(const TLines& lines, const platform::TFolder& folder,
                                      std::string_view name, const platform::TFileStamp& stamp,
                                      platform::TTempFile& prepared) {
    return WriteError(platform::PrepareSaveInPlace(folder, name, JoinMapLines(lines), &stamp, prepared),
                      folder.PathOf(name));
}

} // namespace mapfiles
