#include "StdoutHost.h"

#include <cstdio>

namespace velmora::cli {

void StdoutHost::Log(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
}

bool StdoutHost::AskYesNo(const std::string& text) {
    // The question goes to standard error so that standard output keeps only the log lines.
    std::fflush(stdout);
    std::fprintf(stderr, "%s %s\n", text.c_str(),
                 answerYes_ ? "Yes (--yes)" : "No (give --yes to answer Yes)");
    return answerYes_;
}

std::optional<std::string> StdoutHost::ChooseFolder(const std::string&, const std::string&) {
    return std::nullopt; // commands that need a folder take it from the command line
}

} // namespace velmora::cli
