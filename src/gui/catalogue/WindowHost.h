#pragma once

// The main window's side of the map commands: log lines go to the status log, questions to warning
// boxes, folder choices to the folder dialog, and an error that ended a command to one error box.
// Tests replace the dialogs by overriding AskYesNo, ChooseFolder and ShowError; the log stays real.

#include "operations/CommandBatch.h"
#include "operations/CommandHost.h"

#include <QObject>
#include <QPointer>
#include <QProgressDialog>

#include <deque>
#include <functional>
#include <memory>

class QPlainTextEdit;
class QWidget;

namespace velmora {

class TWindowHost : public ICommandHost {
public:
    TWindowHost(QPlainTextEdit* log, QWidget* dialogParent);

    void Log(const std::string& line) override;
    /// Appends lines as Log does each, in blocks: each append lays out and scrolls the log once, and the
    /// blocks after the first go in later turns of the event loop, one a turn, so that the window never
    /// waits for thousands of lines at once. Lines logged meanwhile come after them.
    void LogLines(const std::vector<std::string>& lines);
    /// Appends at once the blocks that LogLines left for later.
    void FlushLog();
    bool AskYesNo(const std::string& text) override;
    std::optional<std::string> ChooseFolder(const std::string& caption, const std::string& startDir) override;
    /// The error box for an error that ended a command.
    virtual void ShowError(const std::string& text);
    /// A window that names the run holding the folder, with a Cancel button that gives the wait up.
    bool KeepWaiting(const std::string& dir, const std::string& holder, int64_t waitedMs) override;
    void WaitOver() override;
    std::vector<std::string> FoldersBeingProcessed() const override {
        return WorkFolders ? WorkFolders() : std::vector<std::string>();
    }
    void Failed(const std::string& path, const std::string& reason) override;

    /// The question before a write command on more than one map, with the box "do not ask again for this
    /// command": true to go on; dontAskAgain receives the box's state.
    virtual bool ConfirmBatch(const std::string& text, bool& dontAskAgain);

    /// The journal batch of the write command about to run, ended by EndBatch with the summary (see
    /// TCommandBatch).
    void BeginBatch(const std::string& command);
    void EndBatch(int marked, bool summary = true);
    TJournal* Journal() override { return batch_ ? &batch_->Journal() : nullptr; }
    /// Takes the batch over from the window: a command whose work goes on after it returned (a copy by the
    /// engine) ends it itself.
    std::unique_ptr<TCommandBatch> TakeBatch() { return std::move(batch_); }

    /// The folders the window works on, asked for at each command.
    std::function<std::vector<std::string>()> WorkFolders;

    /// Log lines are also written to standard output (a run without a display).
    bool EchoToStdout = false;

protected:
    QWidget* DialogParent() const { return parent_; }

private:
    void AppendLater();
    void AppendNext();

    std::deque<QString> pending_;       // blocks of lines still to be appended, in order
    std::unique_ptr<QObject> appender_; // the context of the appends to come: they go with the host
    QPointer<QPlainTextEdit> log_;
    QPointer<QWidget> parent_;
    std::unique_ptr<QProgressDialog> wait_;
    std::unique_ptr<TCommandBatch> batch_;
};

} // namespace velmora
