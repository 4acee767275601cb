#include "platform/FileState.h"

namespace platform {

// Windows files have no permission bits, owner or extended attributes of the POSIX kind: their bytes and
// last-write time are what is kept.

Result<void> ReadFileState(const TFolder& folder, std::string_view name, std::string& bytes,
                           TFileStamp& stamp, TFileAttributes& attributes, int64_t bytesBelow) {
    bytes.clear();
    Result<TFileStamp> now = folder.Stamp(name);
    if (!now)
        return now.error();
    stamp = now.value();
    if (stamp.Size < bytesBelow) {
        if (auto read = folder.ReadFile(name, bytes, &stamp); !read)
            return read;
    }
    attributes = TFileAttributes();
    attributes.Modified = FileTime{stamp.MtimeSec, static_cast<int32_t>(stamp.MtimeNsec)};
    return {};
}

Result<void> RestoreAttributes(const TFolder& folder, std::string_view name,
                               const TFileAttributes& attributes) {
    Result<FileHandle> file = OpenForWriting(folder.PathOf(name));
    if (!file)
        return file.error();
    Result<void> set = SetLastWriteTime(file.value(), attributes.Modified);
    Result<void> closed = CloseFile(file.value());
    return set ? closed : set;
}

} // namespace platform
