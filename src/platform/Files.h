#pragma once

// Files and directories as the calibration-file layer and the catalogue need them.
// Every routine that can fail reports it as a Result (the error number and the system's text for it).

#include "platform/Result.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

#ifdef _WIN32
/// The native separator between a directory and a name.
inline constexpr char PathSeparator = '\\';
/// Every character that separates names in a path: Windows takes "/" as well.
inline constexpr std::string_view PathSeparators = "\\/";
/// Whether the file names of this system tell letter case apart: on Windows names that differ only in
/// case are the same file.
inline constexpr bool FileNamesHeedCase = false;
#else
/// The native separator between a directory and a name.
inline constexpr char PathSeparator = '/';
/// Every character that separates names in a path.
inline constexpr std::string_view PathSeparators = "/";
/// Whether the file names of this system tell letter case apart, so that "Maps" and "maps" are two
/// folders. Names that differ only in case are the same file on Windows, never here.
inline constexpr bool FileNamesHeedCase = true;
#endif

/// Whether c separates names in a path (one of PathSeparators).
constexpr bool IsPathSeparator(char c) {
    return PathSeparators.find(c) != std::string_view::npos;
}

/// Whether a file or a directory of that path exists (symbolic links are followed).
/// A relative path is taken from the current directory.
bool PathExists(const std::string& path);
/// Whether the path is an existing directory (symbolic links are followed).
bool IsDirectory(const std::string& path);
/// Whether the path is an existing regular file, not a directory or a device (links are followed).
bool IsRegularFile(const std::string& path);

/// What a file was when it was read: a later save compares it with what the file is then, so that
/// an edit never overwrites a change made by another program in between.
struct TFileStamp {
    uint64_t Device = 0;
    uint64_t Inode = 0;
    int64_t Size = -1;
    int64_t MtimeSec = 0;
    int64_t MtimeNsec = 0;

    bool Valid() const { return Size >= 0; }
    friend bool operator==(const TFileStamp&, const TFileStamp&) = default;
};

/// The stamp of the file a path names (links followed).
Result<void> GetFileStamp(const std::string& path, TFileStamp& stamp);

/// Whether anything, a dangling symbolic link included, has that name.
bool NameExists(const std::string& path);
/// Whether the path itself is a regular file: not a link, directory, device or pipe.
bool IsPlainRegularFile(const std::string& path);

/// Whether two paths name one and the same file (links followed).
bool SameFile(const std::string& a, const std::string& b);

/// Reads a whole regular file into bytes, replacing what they held. A directory, a device or a
/// pipe is refused with an error instead of being read (which could block or never end).
/// stamp, when given, receives what the file was when it was opened.
Result<void> ReadWholeFile(const std::string& path, std::string& bytes, TFileStamp* stamp = nullptr);

/// Replaces a file's content without ever leaving it half-written: the bytes go to a temporary
/// file in the same folder, are flushed to disk and then renamed over the old file. The old
/// file's permission bits are kept; a new file gets the usual ones (0666 less the umask).
/// When the path is a symbolic link, the file it points to is replaced, not the link.
/// On failure the old file is untouched and no temporary file is left behind.
Result<void> WriteFileAtomic(const std::string& path, std::string_view bytes);

struct DirEntry {
    std::string Name;    // the entry's name, without its directory
    bool IsDir = false;  // a directory, or a symbolic link to one
    bool IsLink = false; // the entry itself is a symbolic link
};

/// The entries of one directory in the order the file system gives them, "." and ".." left out.
Result<void> ListDirectory(const std::string& dir, std::vector<DirEntry>& entries);

/// The path made absolute where it enters the program, without resolving the links the user gave:
/// a relative path is taken from the current directory, "." components and repeated separators are
/// dropped, and the part up to the last ".." is resolved by the file system (as the kernel would walk
/// it, "link/.." being the folder above the link's target), the rest kept as spelled.
std::string AbsolutePath(const std::string& path);

/// The path with every link resolved (realpath); empty when it does not exist.
std::string ResolvedPath(const std::string& path);

/// Whether path lies below folder (both absolute, as AbsolutePath gives them), by their text; a path
/// equal to folder is not below it.
bool IsBelowFolder(std::string_view path, std::string_view folder);

/// Joins a directory and a name with the native separator. An empty directory gives the name alone.
/// A directory that already ends in a separator gets a second one, as plain joining does.
std::string JoinPath(std::string_view dir, std::string_view name);

/// The path with every separator written the native way: on Windows "C:/maps\\sub" gives "C:\\maps\\sub",
/// so that paths given with either separator compare and join as one; elsewhere the path as it is.
std::string NativeSeparators(std::string path);

/// The path without the separators it ends in ("maps/" and "maps\\" on Windows give "maps"), so that a
/// name joined to it gets one; a root keeps its own ("/", and "C:\\" on Windows).
std::string WithoutTrailingSeparators(std::string path);

/// The directory part of a native path: everything before the last separator, the separator
/// staying only for the root ("/maps/a.map" gives "/maps", "/a.map" gives "/", "a.map" gives "";
/// on Windows "C:\\a.map" gives "C:\\").
std::string PathDir(std::string_view path);

/// The name part of a native path: everything after the last separator.
std::string PathName(std::string_view path);

} // namespace platform
