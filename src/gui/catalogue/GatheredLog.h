#pragma once

// The host a load of the list reports to: its log lines are gathered and go to the window's log in blocks
// once the load is applied. One append per file that could not be read held the window for seconds when
// thousands of them failed; everything else goes to the window's host as it comes.

#include "gui/catalogue/WindowHost.h"
#include "operations/ForwardingHost.h"

#include <string>
#include <vector>

namespace velmora {

class TGatheredLog : public TForwardingHost {
public:
    explicit TGatheredLog(TWindowHost& host) : TForwardingHost(host), host_(host) {}
    TGatheredLog(const TGatheredLog&) = delete;
    TGatheredLog& operator=(const TGatheredLog&) = delete;
    /// Appends what is still gathered.
    ~TGatheredLog() override;

    void Log(const std::string& line) override;
    // A question comes after the lines before it.
    bool AskYesNo(const std::string& text) override;
    std::optional<std::string> ChooseFolder(const std::string& caption, const std::string& startDir) override;
    bool ConfirmOutsideFiles(const std::string& question, const std::vector<std::string>& files) override;
    bool KeepWaiting(const std::string& dir, const std::string& holder, int64_t waitedMs) override;

    /// Appends the lines gathered so far to the window's log.
    void Flush();

private:
    TWindowHost& host_;
    std::vector<std::string> lines_;
};

} // namespace velmora
