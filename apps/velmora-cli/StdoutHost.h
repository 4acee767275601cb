#pragma once

// The command host of velmora-cli: the status log goes to standard output, line by line, as the bytes the
// window's log would show; questions are answered from the command line (--yes) and told on standard error;
// there are no folder dialogs.

#include "operations/CommandHost.h"

namespace velmora::cli {

class StdoutHost : public ICommandHost {
public:
    explicit StdoutHost(bool answerYes) : answerYes_(answerYes) {}

    void Log(const std::string& line) override;
    bool AskYesNo(const std::string& text) override;
    std::optional<std::string> ChooseFolder(const std::string& caption, const std::string& startDir) override;

private:
    bool answerYes_;
};

} // namespace velmora::cli
