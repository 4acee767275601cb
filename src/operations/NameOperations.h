#pragma once

// The name commands: cutting a file extension from map names, new map names through the editable name
// list, and renaming both map and image file after the map name. The map name is the second line of a
// calibration file, the image line the third. A marked row whose map file failed to load is skipped first
// and named in the log (SkipRowsNotLoaded).

#include "mapfiles/SingleMap.h"
#include "operations/CommandHost.h"
#include "operations/FunctionalCopy.h"
#include "operations/MapList.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

/// Where a name's file extension starts: its last "." when no "\" or ":" follows it (a "/" does not stop
/// it, as map names are no paths); npos when it has none. Works on bytes and on the dialog's Qt texts.
template <class Text> std::size_t FileExtensionStart(const Text& name) {
    for (std::size_t i = static_cast<std::size_t>(name.size()); i-- > 0;) {
        const auto c = name[static_cast<decltype(name.size())>(i)];
        if (c == '.')
            return i;
        if (c == '\\' || c == ':')
            break;
    }
    return std::string::npos;
}

/// The name's file extension, dot included; empty when it has none.
std::string FileExtension(std::string_view name);

/// Cuts the file extension from the name; false when it has none.
bool RemoveFileExtension(std::string& name);

/// "Remove extention from map name": each marked map whose name has a file extension loses it, is saved
/// ("<map file> - saved") and read again. Logs "Maps proceeded: " and the number changed.
platform::Result<void> RemoveExtFromMapName(TMapRows& rows, ICommandHost& host);

/// The name-list dialog as the map-name command uses it.
class INameListDialog {
public:
    virtual ~INameListDialog() = default;
    /// Shows the list modally, with caption and label, the Generate buttons working on singleMaps.
    /// The list's lines on Ok (a final line break adds no line); nothing on Cancel.
    virtual std::optional<std::vector<std::string>>
    Execute(const std::vector<mapfiles::TSingleMap>& singleMaps, const std::string& caption,
            const std::string& label) = 0;
};

/// "Change map name": singleMaps is refilled from the marked rows (left as it was when none is marked,
/// and then nothing else happens), the dialog is shown, and on Ok with one line per marked map the k-th
/// marked map gets line k as its map name, written as it stands ("<map file> - saved"). Other line counts
/// change nothing.
platform::Result<TListUpdate> ChangeMapName(TMapRows& rows, std::vector<mapfiles::TSingleMap>& singleMaps,
                                            INameListDialog& dialog, ICommandHost& host);

/// "Rename both map and image file" / "Using map name": gives each marked map's calibration file and image
/// the map name as file name, keeping their extensions and folders, and points the image line at the image
/// by full path. Refuses unless every marked map is correct and the names are usable and unique. Once the
/// names were tested, selected is the list's new selection (exactly the rows whose name is not usable);
/// it stays empty when the test was not reached. A name already taken skips its map. A map whose image was
/// renamed but whose map file could not be renamed keeps working: its old file names the new image.
/// Every map and image file is renamed only when it is a regular file (no link, device or folder) and the
/// map file can be written; an image outside folders (the folders being processed; the marked maps' own
/// folders when none are given), or below one of them, is renamed only after ConfirmOutsideFiles, asked
/// once for all such images. The folders written are locked while the command runs.
/// A map file that cannot be read or written ends the command with its error; maps renamed before it stay
/// renamed.
platform::Result<TListUpdate> RenameWithMapName(TMapRows& rows, std::vector<bool>& selected,
                                                ICommandHost& host);
platform::Result<TListUpdate> RenameWithMapName(TMapRows& rows, std::vector<bool>& selected,
                                                ICommandHost& host, const std::vector<std::string>& folders);

/// The line that stops a command whose images lie outside the folders being processed.
inline constexpr char OutsideImagesStop[] =
    "Some image files lie outside the folders being processed. Stopped.";

/// Asks the host once, listing those of files that lie outside folders (and the host's
/// FoldersBeingProcessed), whether the command may act on them; true when none does or the user agrees, and
/// confirmed then receives the files agreed to. Otherwise logs stopLine and each such file. A file lies
/// inside when the system reaches its folder beneath one of the folders, whatever its path's text says.
bool ConfirmFilesOutside(const std::vector<std::string>& files, const std::vector<std::string>& folders,
                         const std::string& question, const std::string& stopLine, ICommandHost& host,
                         std::vector<std::string>* confirmed = nullptr);

} // namespace velmora
