#pragma once

// The command line of tolva-copy and the list of pairs it stands for.

#include "ProgramArgs.h"
#include "platform/KeepAttributes.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tolvacopy {

enum class ForcedMode { None, Small, Single, M, M2 };

struct CopyArgs {
    bool Verbose = false;
    bool Verify = false; // --verify: read every copy back and compare it with its source
    ForcedMode Mode = ForcedMode::None;
    std::optional<int32_t> Planner; // --planner: instead of tolva.ini's ctPlanner
    /// --no-preserve: the parts of the attributes not to keep, whatever tolva.ini's ctPreserve keeps.
    std::optional<platform::TKeptAttributes> NoPreserve;
    std::string PairsFile;            // --pairs FILE
    std::vector<std::string> Sources; // SOURCE... (the last positional argument is DestDir)
    std::string DestDir;
};

/// What tolva-copy says of itself in --help and in a usage error.
velmora::args::TProgram CopyProgram();

/// Parses the arguments (without the program name). An exit code when the program ends here: 0 after
/// --help or --version, 2 after a usage error reported on standard error.
std::optional<int> ParseArgs(const std::vector<std::string>& args, CopyArgs& out);

struct CopyPlan {
    std::vector<std::string> Sources;
    std::vector<std::string> Dests;
    /// Folders of copied trees, made before the copy so that empty ones are copied too.
    std::vector<std::string> Folders;
    /// Entries that are neither files nor folders (devices, sockets, dangling links): not copied.
    std::vector<std::string> Skipped;
    /// Folders of the trees that could not be listed, each as "<path>: <reason>": what they hold is not
    /// copied, the rest is, and the run fails.
    std::vector<std::string> Unreadable;
    /// Each SOURCE folder with the folder its tree goes to.
    std::vector<std::pair<std::string, std::string>> Trees;
    /// The walk of the trees was stopped by a cancel; the plan is incomplete.
    bool Cancelled = false;
};

/// The pairs of a SOURCE... DESTDIR command: a file goes to DESTDIR under its name, a folder with its
/// whole tree to DESTDIR under the folder's own name, as cp -r does. Paths are made absolute. cancelled,
/// when given, is asked while trees are walked; true stops the walk with the plan marked Cancelled.
CopyPlan ExpandSources(const std::vector<std::string>& sources, const std::string& destDir,
                       const std::function<bool()>& cancelled = {});

/// The pairs of a --pairs file: one source, a tab and one destination per line; blank lines are
/// skipped. False with a reason naming the line when a line has no tab or the file cannot be read.
bool ReadPairsFile(const std::string& path, CopyPlan& plan, std::string& error);

} // namespace tolvacopy
