#pragma once

// The command host of velmora-cli: the status log goes to standard output, line by line and flushed as it
// is written, as the bytes the window's log would show; questions are answered from the command line
// (--yes, and --outside-images for files outside the folders given) and told on standard error; there are
// no folder dialogs. Every failure or refusal is named on standard error and makes the exit code 1.

#include "operations/CommandBatch.h"
#include "operations/CommandHost.h"

#include <memory>

namespace velmora::cli {

class StdoutHost : public ICommandHost {
public:
    explicit StdoutHost(bool answerYes, bool outsideFiles = false)
        : answerYes_(answerYes), outsideFiles_(outsideFiles) {}

    void Log(const std::string& line) override;
    bool AskYesNo(const std::string& text) override;
    std::optional<std::string> ChooseFolder(const std::string& caption, const std::string& startDir) override;
    void Failed(const std::string& path, const std::string& reason) override;
    bool ConfirmOutsideFiles(const std::string& question, const std::vector<std::string>& files) override;
    bool KeepWaiting(const std::string& dir, const std::string& holder, int64_t waitedMs) override;
    std::vector<std::string> FoldersBeingProcessed() const override { return folders_; }

    /// The folders given on the command line, and how long to wait for one that another run holds.
    void UseFolders(std::vector<std::string> folders, int64_t waitSeconds) {
        folders_ = std::move(folders);
        waitMs_ = waitSeconds * 1000;
    }

    /// Keeps the journal of the command (its words as given), or with keep false only counts its changes.
    void UseJournal(const std::string& command, bool keep);
    TJournal* Journal() override { return batch_ ? &batch_->Journal() : nullptr; }
    /// Ends the journal's batch and prints the summary of what the command changed, skipped and failed;
    /// marked: the maps the command was run on. Without summary only the batch is named.
    void EndBatch(int marked, bool summary = true);

    /// Some map or file failed or was refused, or a question was answered No.
    bool AnyFailed() const { return failed_; }

private:
    bool answerYes_;
    bool outsideFiles_;
    std::vector<std::string> folders_;
    int64_t waitMs_ = DefaultLockWaitMs;
    bool failed_ = false;
    std::unique_ptr<TCommandBatch> batch_;
};

} // namespace velmora::cli
