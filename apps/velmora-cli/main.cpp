// velmora-cli COMMAND [ARGS...]: the map list and the map commands for scripts.

#include "CliCommand.h"
#include "ProgramArgs.h"
#include "platform/Console.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

using velmora::cli::CliCommand;
using velmora::cli::CliCommands;

namespace {

std::string CommandList() {
    // Each command's usage on a line of its own, its summary indented below: usages are long.
    std::string text = "Commands:\n";
    for (const auto& c : CliCommands())
        text += std::string("  ") + c.Usage + "\n      " + c.Summary + "\n";
    return text + "\n'velmora-cli COMMAND --help' describes a command.\n"
                  "Exit status: 0 done, 1 a map, file or folder failed or was refused (named on standard\n"
                  "error), 2 a wrong command line (nothing was done).\n";
}

velmora::args::TProgram Program() {
    velmora::args::TProgram p;
    p.Name = "velmora-cli";
    p.Usage = "velmora-cli COMMAND [ARGS...]";
    p.About = "The map list, checks, edits and copies of Velmora for scripted use.";
    p.Epilogue = CommandList();
    p.CommandFirst = true;
    p.Options = {{velmora::cli::NoCatalogueOption, "", "",
                  "read every map file: the map catalogue is neither read nor made"}};
    return p;
}

bool IsHelp(const std::string& a) {
    return a == "--help" || a == "-h";
}

} // namespace

int main(int argc, char** argv) {
    const velmora::args::TProgram program = Program();
    velmora::args::TArgs given;
    if (auto exit = ParseProgramArgs(program, platform::ProgramArguments(argc, argv), given))
        return *exit;
    std::vector<std::string> args = given.Positional;
    if (args.empty())
        return velmora::args::ReportUsageError(program, "no COMMAND given");
    for (const CliCommand& c : CliCommands()) {
        if (args[0] != c.Name)
            continue;
        args.erase(args.begin());
        if (given.Has(velmora::cli::NoCatalogueOption) && velmora::cli::ReadsThroughCatalogue(c))
            args.insert(args.begin(), velmora::cli::NoCatalogueOption);
        if (!args.empty() && IsHelp(args[0])) {
            std::printf("Usage: velmora-cli %s\n\n%s", c.Usage, c.Help);
            return velmora::cli::ExitOk;
        }
        try {
            int code = c.Run(args);
            if (std::fflush(stdout) != 0) {
                velmora::cli::ReportError(std::string("cannot write the output: ") + std::strerror(errno));
                return velmora::cli::ExitFailed;
            }
            return code;
        } catch (const std::exception& e) {
            std::fflush(stdout);
            velmora::cli::ReportError(e.what());
            return velmora::cli::ExitFailed;
        }
    }
#ifndef VELMORA_HAVE_GEO
    // Commands of the full build that need GDAL's projections and image reading.
    if (args[0] == "footprints" || args[0] == "covering") {
        velmora::cli::ReportError(args[0] + ": this build has no GDAL, which places the maps on the globe");
        return velmora::cli::ExitFailed;
    }
#endif
    return velmora::args::ReportUsageError(program, "unknown command '" + args[0] + "'");
}
