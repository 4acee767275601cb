#include "platform/FileSave.h"

#include <cerrno>

namespace platform {
namespace {

// The folder a path's file lies in, opened as the user spelled it.
Result<TFolder> FolderOf(const std::string& path) {
    if (path.empty())
        return Error::FromErrno(ENOENT, path);
    return TFolder::Open(PathDir(path));
}

} // namespace

Result<void> SaveFileInPlace(const TFolder& folder, std::string_view name, std::string_view bytes,
                             const TFileStamp* expected) {
    TTempFile prepared;
    if (Result<void> r = PrepareSaveInPlace(folder, name, bytes, expected, prepared); !r.ok())
        return r;
    if (prepared.Fd() == TTempFile::Descriptor(-1))
        return Result<void>();
    if (Result<void> r = FlushTogether({&prepared}); !r.ok())
        return r;
    return prepared.Commit(folder, name, true);
}

Result<void> SaveFileInPlace(const std::string& path, std::string_view bytes, const TFileStamp* expected) {
    Result<TFolder> folder = FolderOf(path);
    if (!folder)
        return folder.error();
    return SaveFileInPlace(folder.value(), PathName(path), bytes, expected);
}

Result<void> WriteFileReplacing(const std::string& path, std::string_view bytes) {
    Result<TFolder> folder = FolderOf(path);
    if (!folder)
        return folder.error();
    return WriteFileReplacing(folder.value(), PathName(path), bytes);
}

Result<void> CheckRewritable(const std::string& path) {
    Result<TFolder> folder = FolderOf(path);
    if (!folder)
        return folder.error();
    return CheckRewritable(folder.value(), PathName(path));
}

Result<void> WriteTempLike(const std::string& dir, std::string_view bytes, const std::string& like,
                           TTempFile& tmp) {
    Result<TFolder> folder = TFolder::Open(dir);
    if (!folder)
        return folder.error();
    Result<TFolder> likeFolder = FolderOf(like);
    if (!likeFolder)
        return likeFolder.error();
    return WriteTempLike(folder.value(), bytes, likeFolder.value(), PathName(like), tmp);
}

} // namespace platform
