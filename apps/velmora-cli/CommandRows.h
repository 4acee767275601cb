#pragma once

// The map list of a check or edit run: every map file found in the given folders, read as the window reads
// it and marked, as if the user had marked all of them.

#include "ProgramArgs.h"
#include "operations/MapList.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace velmora::cli {

struct TLoadedRows {
    TMapRows Rows;
    /// Some folder or map file could not be read; each was reported on standard error with its path and
    /// the reason, and has no row.
    bool AnyFailed = false;
};

/// Calls onFile for every map file of the folders and onFailure for a folder that is missing or cannot be
/// listed. Without recursive the map files directly in each folder (".map" in any letter case), with it each
/// folder and every folder below it (".map" exactly), in the order the file system gives them.
void ForEachMapFile(const std::vector<std::string>& dirs, bool recursive,
                    const std::function<void(const std::string& file)>& onFile,
                    const std::function<void(const std::string& path, const std::string& reason)>& onFailure);

/// Without recursive the map files directly in each folder (".map" in any letter case), with it each folder
/// and every folder below it (".map" exactly), in the order the file system gives them, as "list" meets them.
TLoadedRows LoadMarkedRows(const std::vector<std::string>& dirs, bool recursive);

/// The rows of LoadMarkedRows handed to onRow one at a time, each as soon as it is read with its lines, and
/// none kept: a
/// command that looks at one map at a time runs in the same memory for any number of maps. Returns whether
/// some folder or map file could not be read (TLoadedRows::AnyFailed).
bool ForEachMarkedRow(const std::vector<std::string>& dirs, bool recursive,
                      const std::function<void(TMapRow& row)>& onRow);

/// The command line of "check" and "edit": a kind, options, folders.
struct TRowCommandArgs {
    std::string Kind;
    std::vector<std::string> Options; // those given, each once
    std::vector<std::string> Dirs;    // absolute, as platform::AbsolutePath makes them; one per folder
    std::vector<std::string> AllDirs; // the same under every spelling given: what image lines may name
    args::TArgs Given;                // every option with its value, and the positional arguments
    int64_t WaitSeconds = DefaultWaitSeconds; // --wait: how long a run waits for a folder another run holds

    static constexpr int64_t DefaultWaitSeconds = 300;

    bool Has(const std::string& option) const;
};

/// vlMaxFitPixels from vlm.ini, as the window reads it: how far calibration points may lie from their fit
/// before a map is left unplaced.
int MaxFitPixels();

/// The words of a command as the journal names it: "velmora-cli" and the command's arguments.
std::string JournalCommand(const std::string& command, const std::vector<std::string>& args);

/// Reads "KIND [OPTION...] DIR..." (options may stand anywhere, "--" ends them): allowedOptions take no
/// value, valueOptions do; every command takes --wait SECONDS. A folder given twice, under any spelling
/// (a link to it, a path through a link), is kept once, as first given. Reports a wrong command line on
/// standard error, naming the command, and returns false.
bool ParseRowCommandArgs(const std::string& command, const std::vector<std::string>& args,
                         const std::vector<std::string>& allowedOptions, TRowCommandArgs& out,
                         const std::vector<args::TOptionSpec>& valueOptions = {});

} // namespace velmora::cli
