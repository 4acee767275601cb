#pragma once

// Filling the map list from folders: one row per calibration file, each read with LoadMapItem.
//
// A file that cannot be read does not stop the load: the log names it with the reason, its row stays in
// the list flagged (TMapRow::LoadError) and unmarked, and the summary counts the maps loaded and those
// that failed.
// A load runs in two steps so that a window can read on another thread: Read finds and reads the files
// without changing the list, Apply puts the rows in and writes the log on the list's own thread.

#include "operations/CommandHost.h"
#include "operations/DirList.h"
#include "operations/MapList.h"
#include "operations/RowLoading.h"

#include <optional>
#include <string>
#include <vector>

namespace velmora {

/// The row for a map file. With reuse, the first row from the top whose MapFileName equals the path
/// exactly (letter case heeded); otherwise, or when there is none, a new empty row at the end.
TMapRow& AddMapItem(TMapRows& rows, const std::string& mapFile, bool reuse);

/// One load of the list from folders.
class TListLoad {
public:
    enum class TKind {
        Single,  // the list becomes the map files of the folder ("*.map" in any letter case)
        Append,  // those are added; a file listed already under the same path is read again into its row
        Subdirs, // the list becomes the map files of the folder and every folder below it (".map" exactly)
        Rescan,  // the list is rebuilt from the folders, without their subfolders
    };

    TListLoad(TKind kind, std::vector<std::string> dirs);

    /// Finds and reads the map files, reporting how far it got to progress; a cancel keeps what was read.
    /// The list is only read (an Append looks up its rows), so it must not change until Apply.
    void Read(const TMapRows& rows, TLoadProgress& progress);

    /// Puts the rows read into the list (clearing it first unless appending) and logs what the folders
    /// gave: "Directory does not exist" for a missing folder, a line for each folder that cannot be listed
    /// and for each map file that cannot be read (each also reported to host.Failed), and, when summary is
    /// set, the summary (WriteLoadSummary).
    void Apply(TMapRows& rows, TDirList& dirsInUse, ICommandHost& host, bool summary = true);

    /// Whether the load was cancelled before every file was read.
    bool Cancelled() const { return cancelled_; }

    /// Reads through the map catalogue at path (MapCatalogue.h): new rows of files it holds unchanged come
    /// from it, and what was read goes into it at the end of Read. Rows, log and summary are those of a load
    /// without it; a catalogue set aside or one that cannot be written adds a line to the log. Without a
    /// call, or with an empty path, no catalogue is opened or made.
    void UseCatalogue(std::string path) { cataloguePath_ = std::move(path); }

    /// How many rows Read made from the catalogue without reading their files.
    std::size_t FromCatalogue() const { return fromCatalogue_; }

private:
    TKind kind_;
    std::vector<std::string> dirs_;
    std::vector<std::string> missing_;                          // folders that do not exist
    std::vector<std::pair<std::string, std::string>> unlisted_; // folders that cannot be listed, and why
    TReadRows read_;
    bool cancelled_ = false;
    std::string cataloguePath_;
    std::vector<std::string> catalogueNotes_; // lines for the log
    std::size_t fromCatalogue_ = 0;

    void StoreInCatalogue(TMapCatalogue& catalogue);
};

/// Read and Apply at once, on the calling thread.
void LoadList(TMapRows& rows, TDirList& dirsInUse, TListLoad load, ICommandHost& host, bool summary = true);

/// Logs each map file that could not be read, "<path> - not loaded: <reason>", and reports it to
/// host.Failed.
void LogLoadFailures(const std::vector<platform::Error>& failures, ICommandHost& host);

/// Reads the rows again (only the marked ones with markedOnly) as a load does, logging each that cannot be
/// read; its row keeps what was read and is flagged and unmarked.
void RereadRows(TMapRows& rows, bool markedOnly, ICommandHost& host);

/// Clears the list and lists the map files of dir and of every directory below it (names ending in
/// ".map" exactly), then writes the summary lines.
void ScanTree(TMapRows& rows, TDirList& dirsInUse, const std::string& dir, ICommandHost& host);

/// Rebuilds dirsInUse from the rows' map directories and returns their number.
int CollectDirsInUse(const TMapRows& rows, TDirList& dirsInUse);

/// An empty line, "Maps loaded: " and the number of rows read without fault, "Maps failed: " and the
/// number of rows flagged (only when there are any), "Directories with maps: " and the number of
/// directories in use (rebuilt here).
void WriteLoadSummary(const TMapRows& rows, TDirList& dirsInUse, ICommandHost& host);

/// The folder dialog of the Directory commands, opened at currentDir when that exists. No value when
/// the user cancels.
std::optional<std::string> ChooseMapDirectory(const std::string& currentDir, ICommandHost& host);

// The Directory commands once their folder is chosen, on the calling thread. The caller sets ListChanged
// when they return.

/// "Choose single".
void ChooseSingle(TMapRows& rows, TDirList& dirsInUse, const std::string& dir, ICommandHost& host);
/// "Append single".
void AppendSingle(TMapRows& rows, TDirList& dirsInUse, const std::string& dir, ICommandHost& host);
/// "Choose with subdirs".
void ChooseWithSubdirs(TMapRows& rows, TDirList& dirsInUse, const std::string& dir, ICommandHost& host);
/// "Rescan directories in use".
void RescanDirs(TMapRows& rows, TDirList& dirsInUse, ICommandHost& host);

} // namespace velmora
