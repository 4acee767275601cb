#pragma once

#include "platform/Result.h"

#include <string>
#include <vector>

namespace velmora::cli {

/// Exit codes of every command.
enum ExitCode : int {
    ExitOk = 0,
    ExitFailed = 1, // the command ran, but some of its work failed (reported on standard error)
    ExitUsage = 2,  // the command line was wrong; nothing was done
};

struct CliCommand {
    const char* Name;
    /// Runs the command with the arguments after its name; returns an ExitCode.
    int (*Run)(const std::vector<std::string>& args);
    const char* Usage;
    const char* Summary;
    const char* Help;
};

/// Every command, in the order of Commands.inc.
std::vector<CliCommand> CliCommands();

/// The option of velmora-cli, before the command, that keeps the map catalogue out of the run.
inline constexpr const char* NoCatalogueOption = "--no-catalogue";

/// Whether the command reads map files through the map catalogue: it takes NoCatalogueOption among its own
/// options too, and velmora-cli hands it on when given before the command. The others read every file.
bool ReadsThroughCatalogue(const CliCommand& command);

/// Writes "velmora-cli: " + text and a line break to standard error.
void ReportError(const std::string& text);

/// Reports the error that ended a command, if any; true when there was none.
template <class T> bool Succeeded(const platform::Result<T>& result) {
    if (!result)
        ReportError(platform::Describe(result.error()));
    return result.ok();
}

} // namespace velmora::cli
