// velmora-cli COMMAND [ARGS...]: the map list and the map commands for scripts.

#include "CliCommand.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

using velmora::cli::CliCommand;
using velmora::cli::CliCommands;

namespace {

void PrintUsage(std::FILE* to) {
    std::fprintf(to, "Usage: velmora-cli COMMAND [ARGS...]\n"
                     "       velmora-cli COMMAND --help\n\nCommands:\n");
    for (const auto& c : CliCommands())
        std::fprintf(to, "  %-34s %s\n", c.Usage, c.Summary);
}

bool IsHelp(const std::string& a) {
    return a == "--help" || a == "-h";
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        PrintUsage(stderr);
        return velmora::cli::ExitUsage;
    }
    if (IsHelp(args[0])) {
        PrintUsage(stdout);
        return velmora::cli::ExitOk;
    }
    for (const CliCommand& c : CliCommands()) {
        if (args[0] != c.Name)
            continue;
        args.erase(args.begin());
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
    velmora::cli::ReportError("unknown command '" + args[0] + "'");
    PrintUsage(stderr);
    return velmora::cli::ExitUsage;
}
