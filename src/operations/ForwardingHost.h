#pragma once

// A host that hands every call to another one. A host that changes one thing about the one it stands in
// for (its own journal batch, its log gathered in blocks) derives from it and overrides that alone.

#include "operations/CommandHost.h"

namespace velmora {

class TForwardingHost : public ICommandHost {
public:
    explicit TForwardingHost(ICommandHost& host) : host_(host) {}

    void Log(const std::string& line) override { host_.Log(line); }
    bool AskYesNo(const std::string& text) override { return host_.AskYesNo(text); }
    std::optional<std::string> ChooseFolder(const std::string& caption,
                                            const std::string& startDir) override {
        return host_.ChooseFolder(caption, startDir);
    }
    void Failed(const std::string& path, const std::string& reason) override { host_.Failed(path, reason); }
    bool ConfirmOutsideFiles(const std::string& question, const std::vector<std::string>& files) override {
        return host_.ConfirmOutsideFiles(question, files);
    }
    bool KeepWaiting(const std::string& dir, const std::string& holder, int64_t waitedMs) override {
        return host_.KeepWaiting(dir, holder, waitedMs);
    }
    void WaitOver() override { host_.WaitOver(); }
    std::vector<std::string> FoldersBeingProcessed() const override { return host_.FoldersBeingProcessed(); }
    TJournal* Journal() override { return host_.Journal(); }

private:
    ICommandHost& host_;
};

} // namespace velmora
