#pragma once

// Files as the copy engine moves them: opened by handle, read and written in large pieces, optionally
// past the system cache (direct I/O), given their final length and last-write time when done.
// Every routine that can fail returns a Result, with the system's error number taken at the failing call.

#include "platform/Result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

/// A file handle; kInvalidFile stands for none.
using FileHandle = intptr_t;
inline constexpr FileHandle kInvalidFile = -1;

/// A last-write time: seconds since 1970-01-01 00:00:00 UTC and the nanoseconds within that second
/// (0 to 999999999). Kept apart, because one 64-bit count of nanoseconds holds only the years 1677
/// to 2262, and file systems hold times far beyond both.
struct FileTime {
    int64_t Seconds = 0;
    int32_t Nanoseconds = 0;
    friend bool operator==(const FileTime&, const FileTime&) = default;
};

enum class SeekOrigin { FromStart, FromCurrent, FromEnd };

/// Opens an existing file for reading. With direct set the system cache is bypassed where the file
/// system allows it; where it refuses (tmpfs, some FUSE file systems) the file is opened cached instead,
/// because a copy must never fail for that. IsDirect tells which one was given.
Result<FileHandle> OpenForReading(const std::string& path, bool direct);
/// The same for a file that another handle, this program's own among them, may still hold for writing (a
/// temporary copy checked before it is renamed). Where the system has no share modes it is OpenForReading.
Result<FileHandle> OpenForReadingShared(const std::string& path, bool direct);

/// Creates a file for writing, replacing an existing one; direct as in OpenForReading.
/// The folder must exist.
Result<FileHandle> CreateForWriting(const std::string& path, bool direct);

/// Opens an existing file for writing without truncating it, cached.
Result<FileHandle> OpenForWriting(const std::string& path);

/// Whether the handle bypasses the system cache.
bool IsDirect(FileHandle h);

/// Whether the file system of path refuses direct I/O, so that OpenForReading and CreateForWriting will
/// give cached handles there. An existing file is opened for the test; for a folder (or the nearest
/// existing parent of a path not made yet) a probe file without a name is made there, or where the file
/// system has no such files a named one inside path itself, removed again: nothing is ever made in a
/// folder the copy does not write into. False when it cannot be told (no permission to write there, or
/// a folder not made yet on a file system without unnamed files).
bool DirectIoRefused(const std::string& path);

/// The unit that direct I/O on the file system of path needs file offsets and counts to be multiples
/// of (the device's logical sector, 512 or 4096 mostly). Asked of the file system where the kernel
/// can tell it (statx with STATX_DIOALIGN), otherwise found by writing a probe file past the cache with
/// growing sizes. 1 where direct I/O is refused (files there are opened cached, any size will do);
/// 0 when it cannot be told (no permission to write there, for example).
int32_t DirectIoAlignment(const std::string& path);

/// Moves the file position; the new position.
Result<int64_t> SeekFile(FileHandle h, SeekOrigin origin, int64_t offset);

/// Reads up to count bytes at the file position, fewer only at the end of the file.
/// The bytes read (0 at the end). Direct handles need page-aligned memory and
/// counts and positions that are multiples of the device's sector size.
Result<int64_t> ReadFile(FileHandle h, void* buffer, int64_t count);

/// Writes count bytes at the file position: the bytes written (count unless the disk is full). The same
/// alignment rules as ReadFile apply to direct handles.
Result<int64_t> WriteFile(FileHandle h, const void* buffer, int64_t count);

/// What a file that grows gets: its disk blocks reserved at once, or a hole that takes no space.
enum class TGrowth { Reserve, Hole };

/// Gives the file the length size, reserving the disk blocks when it grows where the file system can
/// (so that a pre-sized destination cannot run out of space half-way), or leaving a hole there with
/// TGrowth::Hole. The position stays.
Result<void> SetFileLength(FileHandle h, int64_t size, TGrowth growth = TGrowth::Reserve);

/// A range of bytes of a file: [Start, End).
struct TByteRange {
    int64_t Start = 0;
    int64_t End = 0;
    friend bool operator==(const TByteRange&, const TByteRange&) = default;
};

/// The holes of the file's first size bytes, as the file system reports them (SEEK_HOLE and SEEK_DATA),
/// each shrunk to whole pages so that the writes around them stay aligned for direct I/O; holes smaller
/// than a page are left out. The position goes back to the start. None where the system cannot tell
/// (Windows, a file system without the seeks), which a copy takes as a file without holes.
std::vector<TByteRange> HolesOf(FileHandle h, int64_t size);

/// Sets the last-write time only; the access time stays.
Result<void> SetLastWriteTime(FileHandle h, FileTime time);

/// The file's last-write time, or FileTime{} when it cannot be read.
FileTime GetLastWriteTime(FileHandle h);

/// The last-write time of the file at path, or FileTime{} when it cannot be read.
FileTime GetLastWriteTime(const std::string& path);

/// What one look at an open file tells: its length now and its last-write time.
struct TFileFacts {
    int64_t Size = 0;
    FileTime LastWrite{};
};
Result<TFileFacts> GetFileFacts(FileHandle h);

/// Writes the system's buffers of the file to the disk.
Result<void> FlushToDisk(FileHandle h);

Result<void> CloseFile(FileHandle h);

/// Asks the system to start reading a regular file into its cache, without waiting for it; a hint that
/// does nothing for other files (a FIFO is neither opened for long nor waited on).
void PrefetchFile(const std::string& path);

/// Starts writing the file's cached data to the disk without waiting for it; a hint, so nothing to
/// report when the system does not take it.
void StartWriteBack(FileHandle h);

/// Removes a file (not a folder).
Result<void> DeleteFile(const std::string& path);

/// The size of a regular file by name; -1 when there is none.
int64_t RegularFileSize(const std::string& path);

/// What one look at a regular file by name tells a copy that plans it.
struct TRegularFile {
    int64_t Size = 0;
    uint64_t Device = 0; // with Inode, what tells two names of one file apart from two files
    uint64_t Inode = 0;
    uint32_t Links = 1;  // the names the file has; Device and Inode are 0 where the system cannot tell
    bool Sparse = false; // fewer bytes are kept on the disk than its length: it has holes
};
/// None when path is no regular file (or none at all).
std::optional<TRegularFile> RegularFileFacts(const std::string& path);

/// Creates a folder together with every missing parent; success when the folder exists afterwards.
Result<void> MakeDirs(const std::string& path);

/// Removes a folder when it is empty; one that holds anything stays, with an error.
Result<void> RemoveEmptyDir(const std::string& path);

/// Whether two paths name one existing file (the same device and inode), whatever links, letter
/// case on a case-blind file system or "." and ".." make their texts look like.
bool IsSameExistingFile(const std::string& a, const std::string& b);

} // namespace platform
