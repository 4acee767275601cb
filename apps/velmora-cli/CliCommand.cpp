#include "CliCommand.h"

#include <cstdio>
#include <cstring>

namespace velmora::cli {

#define VELMORA_CLI_COMMAND(name, function, usage, summary, help)                                            \
    int function(const std::vector<std::string>& args);
#include "Commands.inc"
#undef VELMORA_CLI_COMMAND

std::vector<CliCommand> CliCommands() {
    return {
#define VELMORA_CLI_COMMAND(name, function, usage, summary, help) {name, function, usage, summary, help},
#include "Commands.inc"
#undef VELMORA_CLI_COMMAND
    };
}

bool ReadsThroughCatalogue(const CliCommand& command) {
    return std::strcmp(command.Name, "list") == 0;
}

void ReportError(const std::string& text) {
    std::fprintf(stderr, "velmora-cli: %s\n", text.c_str());
}

} // namespace velmora::cli
