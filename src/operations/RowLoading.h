#pragma once

// Filling the list from many map files at once. Reading a file and testing for its image is mostly
// waiting on the system, so the files are read on every core, and the list is then put together in
// the order of the files, exactly as reading them one after the other would leave it.
//
// A file that cannot be read does not stop the others: its row goes into the list as far as it was
// read, flagged with the reason (TMapRow::LoadError) and unmarked, and the failure is handed back for the
// log.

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

/// The rows read by ReadRows, not yet in the list.
struct TReadRows {
    std::vector<TRowLoad> Loads;
    std::vector<std::unique_ptr<TMapRow>> Rows; // one per load; null for a load not read (cancelled)
};

/// Reads every load as ReloadRow does, on several threads, into rows of their own; the list and its rows
/// are only read (existing rows are copied), so any thread may call it while the list stays unchanged.
/// After a cancel the loads not yet read have no row.
TReadRows ReadRows(std::vector<TRowLoad> loads, TLoadProgress* progress = nullptr);

/// Puts what ReadRows read into the list in the loads' order: an existing row takes what was read, a new
/// row is appended to rows. Returns the failures in that order.
std::vector<platform::Error> ApplyRows(TMapRows& rows, TReadRows read);

/// ReadRows and ApplyRows in one.
std::vector<platform::Error> LoadRows(TMapRows& rows, std::vector<TRowLoad> loads,
                                      TLoadProgress* progress = nullptr);

} // namespace velmora
