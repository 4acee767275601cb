#pragma once

// Files written under a temporary name beside their final name and renamed over it once complete,
// so that a failed, cancelled or killed write never leaves a half-written file under a final name.
//
// Temporary names are short and of one fixed form, ".velmora-XXXXXX.tmp", whatever the length of
// the final name, so that every name the file system allows can be written. While its writer holds
// it, a temporary file carries an exclusive advisory lock: a cleanup by another run removes only the
// leftovers of runs that are gone, never a file still being written.

#include "platform/Files.h"
#include "platform/FolderHandle.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// Whether a file name has the form of our temporary files.
bool IsTempFileName(std::string_view name);

class TTempFile {
public:
    TTempFile() = default;
    /// Removes the file unless it was committed.
    ~TTempFile();
    TTempFile(const TTempFile&) = delete;
    TTempFile& operator=(const TTempFile&) = delete;
    TTempFile(TTempFile&& other) noexcept;
    TTempFile& operator=(TTempFile&& other) noexcept;

    /// Creates a new temporary file in dir (mode 0600 until Commit gives it its own) and locks it.
    static Result<void> Create(const std::string& dir, TTempFile& file);
    /// The same; with direct, the file is written past the system cache where its file system
    /// allows it, and cached where it refuses (a copy must never fail for that).
    static Result<void> Create(const std::string& dir, TTempFile& file, bool direct);
    /// Creates a new temporary file in the folder, reached through its handle.
    static Result<void> Create(const TFolder& dir, TTempFile& file);

#ifdef _WIN32
    /// The open file handle (a FileHandle of RawFile), for writing; -1 when there is no file.
    using Descriptor = intptr_t;
#else
    /// The open descriptor, for writing; -1 when there is no file.
    using Descriptor = int;
#endif
    Descriptor Fd() const {
        return fd_;
    }
    const std::string& Path() const {
        return path_;
    }

    /// Gives the file its final name. With replace, an existing file of that name is replaced in
    /// one step; without, an existing file makes it fail with EEXIST and stay untouched. The caller
    /// flushes the data first where it must be durable; the folder entry is flushed here unless
    /// flushFolder is false (a caller that flushes the whole file system afterwards, where one flush
    /// of the folder per file would cost more than the copy of a small file).
    Result<void> Commit(const std::string& finalPath, bool replace, bool flushFolder = true);
    /// The same for the name in folder to, reached through its handle.
    Result<void> Commit(const TFolder& to, std::string_view name, bool replace, bool flushFolder = true);

    /// Gives the file the permission bits of the file at finalPath, or where there is none those
    /// that a newly created file gets (0666 less the process's umask), so that a replaced file
    /// keeps its mode and a new one looks as if written in place.
    Result<void> TakeModeOf(const std::string& finalPath);

    /// Closes and removes the file now (what the destructor does), reporting nothing.
    void Discard();

private:
    Descriptor fd_ = -1;
    std::string path_;
    // Where the file was made through a folder's handle: a handle of that folder of its own, and the
    // file's name in it; -1 for a file made by path.
    intptr_t dir_ = -1;
    std::string name_;
};

/// Gives the file at existing the further name finalPath (a hard link), replacing what is there in one
/// step (a link there is replaced, never followed) through a temporary name beside it, so that finalPath
/// names either its old file or the new one, never nothing. EXDEV, EPERM, EMLINK or ENOTSUP where the
/// file system cannot link (on Windows always ENOTSUP).
Result<void> LinkIntoPlace(const std::string& existing, const std::string& finalPath,
                           bool flushFolder = true);

/// Removes our temporary files in dir that no running writer holds, and names them in removed.
/// A folder that cannot be listed removes nothing.
void RemoveStaleTempFiles(const std::string& dir, std::vector<std::string>& removed);
/// The same in a folder reached through its handle.
void RemoveStaleTempFiles(const TFolder& dir, std::vector<std::string>& removed);

} // namespace platform
