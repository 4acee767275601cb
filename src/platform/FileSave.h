#pragma once

// Writing a file that users keep: an existing file rewritten in place keeps what it was (permission bits,
// owner, group, hard links, extended attributes and with them its ACL), and a new or replaced file appears
// under its name only once complete.
// Both write into a temporary file of TempFiles beside the final name, so a killed run leaves at most a
// temporary file that the next run removes.

#include "platform/FileCopy.h"
#include "platform/Files.h"
#include "platform/FolderHandle.h"
#include "platform/TempFiles.h"

#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// The error number SaveFileInPlace gives when the file is no longer the one the stamp describes.
inline constexpr int FileChangedError = 116; // ESTALE

/// Rewrites an existing regular file with bytes, never leaving it half-written, and keeps its permission
/// bits, owner, group and extended attributes (its ACL among them). A file with more than one hard link is
/// written in place (after a backup copy of its old bytes in a temporary file, removed once the new bytes
/// are on disk), so that every link keeps seeing it. So is a file that a new file cannot be made like: its
/// owner cannot be given (another user's file this user may write), or an attribute is refused (security
/// and trusted attributes aside: the system labels a new file itself, and a user who may not set them has
/// no say over them). Otherwise the bytes go to a temporary file that is renamed over the old one.
/// Refused, the file untouched:
///  - a file the running user cannot open for writing, or whose mode allows nobody to write it, even
///    when the user could override that (root): EACCES;
///  - a symbolic link whose target is not in the link's own folder or below it: ELOOP (a link that stays
///    there is written through, so that it stays a link);
///  - anything but a regular file: EINVAL or EISDIR;
///  - with expected given and valid, a file that is no longer the one expected describes (another
///    inode, size or modification time): FileChangedError.
Result<void> SaveFileInPlace(const std::string& path, std::string_view bytes,
                             const TFileStamp* expected = nullptr);

/// Writes bytes as a complete file under path, replacing what is there: through a temporary file in the
/// same folder, flushed and renamed over the name. A symbolic link at path is replaced by the file, never
/// written through. A regular file replaced keeps its permission bits and extended attributes (written
/// through instead where the new file refuses one, if the user may write it and it has one name); a new
/// one gets 0666 less the umask.
Result<void> WriteFileReplacing(const std::string& path, std::string_view bytes);

/// Whether SaveFileInPlace would accept the file at path as it is now: the same refusals, nothing written.
Result<void> CheckRewritable(const std::string& path);

/// Writes bytes into a new temporary file in dir, flushed to disk, with the permission bits, owner, group
/// and extended attributes of the regular file like; tmp.Commit gives it its name once the caller is ready.
/// An owner that cannot be given (another user's file) refuses with EPERM, and an attribute that the new
/// file refuses (security and trusted ones aside, as for SaveFileInPlace) with that refusal's error naming
/// it; nothing is left behind.
Result<void> WriteTempLike(const std::string& dir, std::string_view bytes, const std::string& like,
                           TTempFile& tmp);

/// Whether a temporary file is flushed as it is written, or later with others by FlushTogether.
enum class TTempFlush { Now, Later };

// The same four, for the file name in a folder reached through its handle: the forms every command uses.
// The path forms above open the path's folder and call these.

Result<void> SaveFileInPlace(const TFolder& folder, std::string_view name, std::string_view bytes,
                             const TFileStamp* expected = nullptr);
Result<void> WriteFileReplacing(const TFolder& folder, std::string_view name, std::string_view bytes);
Result<void> CheckRewritable(const TFolder& folder, std::string_view name);
Result<void> WriteTempLike(const TFolder& dir, std::string_view bytes, const TFolder& likeFolder,
                           std::string_view likeName, TTempFile& tmp, TTempFlush flush = TTempFlush::Now);

// Saves in groups: many files rewritten with one wait for the disk instead of one per file.

/// SaveFileInPlace up to the flush: the same refusals; the new bytes and the old file's attributes go into
/// prepared, a temporary file beside it, that is neither flushed nor named yet. A file that cannot be
/// replaced by a new one (more than one name, reached through a link, another user's) is written through
/// at once, durably, as SaveFileInPlace writes it, and prepared is then left empty (Fd() is -1).
Result<void> PrepareSaveInPlace(const TFolder& folder, std::string_view name, std::string_view bytes,
                                const TFileStamp* expected, TTempFile& prepared);

/// Puts the bytes of the temporary files on the disk, waiting once for all rather than file after file.
/// Empty ones are passed over.
Result<void> FlushTogether(const std::vector<const TTempFile*>& files);

} // namespace platform
