#include "engine/copiers/SourceFiles.h"

#include "engine/tasks/CopyTask.h"
#include "platform/Files.h"

namespace tolva {

platform::Result<FileHandle> OpenSourceFile(const std::string& fileName, uint32_t flags) {
    return platform::OpenForReading(fileName, (flags & kFileFlagNoBuffering) != 0);
}

int64_t GetFileSize64(const std::string& fileName) {
    int64_t size = platform::RegularFileSize(fileName);
    return size < 0 ? 0 : size;
}

} // namespace tolva
