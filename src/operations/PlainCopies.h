#pragma once

// Plain copies: calibration files copied as they are into a chosen folder or next to their images, and the
// images copied next to their calibration files. Only the last moves image data; it builds the pairs of
// files here and hands them to one of two copy paths: the copy engine, or the platform's multi-file copy.
// A marked row whose map file failed to load is skipped first and named in the log (SkipRowsNotLoaded).

#include "operations/CommandHost.h"
#include "operations/DirList.h"
#include "operations/FunctionalCopy.h"
#include "operations/MapList.h"
#include "operations/ShellFileCopy.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

/// "Copy map files (no changes)": every marked map file, correct or not, as last read, into the chosen
/// folder with the folder layout of the functional copy. Logs "<copy> - ok" per file, then "Maps copied: "
/// and "Files rewriten: " at the end (0 and 0 after a cancelled dialog). The list is not touched.
platform::Result<void> JustCopy(TMapRows& rows, std::string& currentDir, ICommandHost& host);

/// Writes a copy of each marked map file next to the image it names, for the maps whose image was found
/// at that path (those whose image lies next to the map file instead are passed over). copies receives
/// the paths written. False, nothing written, when a marked map is not correct, or when copies would go
/// into image folders outside folders (the folders being processed) and ConfirmOutsideFiles says No.
/// Logs "<copy> - ok" per file. A copy that cannot be written ends the command with its error.
platform::Result<bool> CopyMapsToImageDirs(TMapRows& rows, std::vector<std::string>& copies,
                                           ICommandHost& host, const std::vector<std::string>& folders);

/// "Copy map files to the folder of their images" / "and go to them": the list becomes the copies.
platform::Result<TListUpdate> CopyToImagesAndGo(TMapRows& rows, TDirList& dirsInUse, ICommandHost& host,
                                                const std::vector<std::string>& folders);
/// "... and stay here": no row is read again.
platform::Result<void> CopyToImagesAndStay(TMapRows& rows, ICommandHost& host,
                                           const std::vector<std::string>& folders);

/// The image files to copy: entry i of Sources goes to entry i of Targets, one pair per marked map in
/// list order.
struct TImageCopyPairs {
    std::vector<std::string> Sources;
    std::vector<std::string> Targets;
    std::vector<std::string> Folders;          // the folders being processed when the pairs were made
    std::vector<std::string> ConfirmedOutside; // sources outside them, agreed to
};

/// Where the pairs go: the copy engine when it is in use, the platform's multi-file copy otherwise.
/// The window (or velmora-cli) picks one; each cuts the image directory from the marked map files.
/// A map file that cannot be saved or read again is the path's error.
using TImageCopyPath = std::function<platform::Result<void>(TImageCopyPairs pairs)>;

/// The checks and pairs of "Copy images to the folder of their map files": refuses a marked map that is
/// not correct or whose image already lies in its folder, logs every pair, refuses duplicate targets or
/// sources, and asks before overwriting. The pairs when the copy may go ahead.
/// Only regular files are copied, a target is replaced only when it is a regular file, and images that lie
/// outside folders (the folders being processed; the marked maps' own folders when not given) are copied
/// only after ConfirmOutsideFiles.
std::optional<TImageCopyPairs> PrepareImageCopy(TMapRows& rows, ICommandHost& host);
std::optional<TImageCopyPairs> PrepareImageCopy(TMapRows& rows, ICommandHost& host,
                                                const std::vector<std::string>& folders);

/// "Copy images to the folder of their map files": PrepareImageCopy, then the chosen copy path.
/// Does nothing on a list without rows.
platform::Result<void> CopyImages(TMapRows& rows, ICommandHost& host, const TImageCopyPath& path);
platform::Result<void> CopyImages(TMapRows& rows, ICommandHost& host, const TImageCopyPath& path,
                                  const std::vector<std::string>& folders);

/// The copy path without the engine: all pairs in one multi-file copy that the follower shows. When every
/// file arrived, each marked map file loses its image directory ("<map file> - image path removed") and
/// is read again, and the count is logged; a cancel or a failure leaves every map file as it was and says so.
/// True when every file arrived; a map file that cannot be saved or read again afterwards is the error.
platform::Result<bool> CopyImagesByShell(TMapRows& rows, const TImageCopyPairs& pairs, ICommandHost& host,
                                         IShellCopyFollower* follower);

} // namespace velmora
