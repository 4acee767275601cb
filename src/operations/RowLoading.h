#pragma once

// Filling the list from many map files at once. Reading a file and testing for its image is mostly
// waiting on the system, so the files are read on every core, and the list is then put together in
// the order of the files, exactly as reading them one after the other would leave it.
//
// A file that cannot be read does not stop the others: its row goes into the list as far as it was
// read, flagged with the reason (TMapRow::LoadError) and unmarked, and the failure is handed back for the
// log.

#include "operations/MapCatalogue.h"
#include "operations/MapList.h"

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

namespace velmora {

/// One file to read: into an existing row of the list, or into a new row added at the end.
struct TRowLoad {
    TMapRow* Existing = nullptr; // the row to read again; null for a new row
    std::string MapFile;         // the file of a new row
};

/// How far a load has come, for a watcher on another thread, and its way to stop it.
struct TLoadProgress {
    std::atomic<std::size_t> Found{0}; // map files found so far
    std::atomic<std::size_t> Read{0};  // of those, read so far
    std::atomic<bool> Cancel{false};   // set to stop: what was read so far is kept
};

/// The map catalogue a load reads through.
struct TCatalogueUse {
    const TMapCatalogue* Catalogue = nullptr; // its entries of the load's folders, loaded
    int64_t LoadStartNs = 0;                  // the wall clock when the load began, before any file was seen
};

/// Makes row a new row for mapFile: from the catalogue when it holds the file unchanged (EntryHolds), as
/// reading the file would make it, and true; otherwise read from the file as ReloadRow reads it, and false,
/// with fresh receiving the entry to store for it (empty Facts when the file could not be read whole).
bool ReadNewRow(const std::string& mapFile, const TCatalogueUse& catalogue, TMapRow& row,
                TCatalogueEntry& fresh);

/// The rows read by ReadRows, not yet in the list.
struct TReadRows {
    std::vector<TRowLoad> Loads;
    std::vector<std::unique_ptr<TMapRow>> Rows; // one per load; null for a load not read (cancelled)
    /// With a catalogue, one per load: the entry to store for a new file read from the disk; empty Facts for
    /// none (the row came from the catalogue, an existing row, a file that could not be read).
    std::vector<TCatalogueEntry> Fresh;
    std::size_t FromCatalogue = 0; // rows made from the catalogue, their files not read
};

/// Reads every load as ReloadRow does, on several threads, into rows of their own; the list and its rows
/// are only read (existing rows are copied), so any thread may call it while the list stays unchanged.
/// After a cancel the loads not yet read have no row.
/// With a catalogue, a new row whose file the catalogue holds unchanged (EntryHolds) is made from its entry
/// instead, as reading the file would make it; an existing row is always read from its file, since a read
/// that fails keeps some of what the row held.
TReadRows ReadRows(std::vector<TRowLoad> loads, TLoadProgress* progress = nullptr,
                   const TCatalogueUse& catalogue = {});

/// Puts what ReadRows read into the list in the loads' order: an existing row takes what was read, a new
/// row is appended to rows. Returns the failures in that order.
std::vector<platform::Error> ApplyRows(TMapRows& rows, TReadRows read);

/// ReadRows and ApplyRows in one.
std::vector<platform::Error> LoadRows(TMapRows& rows, std::vector<TRowLoad> loads,
                                      TLoadProgress* progress = nullptr);

} // namespace velmora
