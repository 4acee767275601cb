#pragma once

// What a progress panel does, without the widgets: its state, the texts and values its child
// controls show, its answers to the workers' messages, the cancel protocol and its four events.
// The Qt panels render a logic's view; tolva-copy turns the same view into a console line.
//
// Threads: every call, every event and every message handler runs on the thread that owns the
// logic (the GUI thread of a panel). Workers reach it only through PanelWnd(); their messages are
// handled when that thread calls PanelWnd()->Dispatch() (a Qt panel schedules it through the
// notifier; a console loop waits with WaitForMessage).
//
// Ownership: the logic holds the worker data and the worker threads by shared_ptr. Destroying it
// (panel removal, program exit) tells every running worker to stop, wakes it, waits until it has
// returned and only then releases the copy memory. Never destroy a logic from inside one of its
// own events; post the removal instead.

#include "engine/copiers/CopierFactory.h"
#include "engine/progress/PanelState.h"
#include "engine/progress/TaskOutcome.h"
#include "engine/progress/WorkerMessages.h"
#include "engine/tasks/CopyTask.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tolva {

class TThreadData;
class TWorkerThread;

/// A label as the widget shows it. Texts are the system's own and shown as they stand.
struct TLabelView {
    std::string Text;
    bool Visible = true;
    bool Bold = false;
};

struct TBarView {
    int Position = 0; // always within 0..Max
    int Max = 100;
    bool Visible = true;
    std::string Hint;
};

struct TButtonView {
    std::string Caption; // empty: the caption the layout gave the button
    bool Enabled = true;
};

/// The activity signs of the block panel: invisible (text in the background colour), red, blue.
enum class TSignal { Hidden, Red, Blue };

/// Percent of part in whole, rounded to the nearest integer with ties to even. A whole of 0 or less
/// counts as complete (100), so that a task of empty files never divides by zero.
int PercentOf(double part, double whole);

class TControllerLogic {
public:
    using TEvent = std::function<void()>;
    using TLogEvent = std::function<void(const std::string&)>;

    virtual ~TControllerLogic();
    TControllerLogic(const TControllerLogic&) = delete;
    TControllerLogic& operator=(const TControllerLogic&) = delete;

    /// Raised after each completed file.
    TEvent OnFileDone;
    /// Raised exactly once per started task, when it completed, was cancelled or failed, with how.
    std::function<void(const TaskOutcome&)> OnTaskEnd;
    /// Raised at the end of every button click.
    TEvent OnButtonClick;
    /// One line for the main window's status log.
    TLogEvent OnLogMessage;
    /// Raised whenever the view changed, before any of the four events, so a widget can render it.
    TEvent OnViewChanged;
    /// Millisecond tick count; a steady clock unless a test sets another.
    std::function<int64_t()> Clock;

    int GetState() const { return state_; }
    TFileCopyTask GetTask() const { return task_; }
    virtual void SetTask(const TFileCopyTask& task) = 0;
    /// Sets the caption label's text.
    void SetCaption(const std::string& text);
    /// Stores PanelWnd and StartTicks into the task copy, creates the worker data and starts the
    /// workers. Returns at once; a task that cannot start ends later, through a dispatched message.
    /// Only a waiting panel starts: a second Start would run a second set of workers on the same files.
    void Start();
    /// The click on the panel's button.
    virtual void ButtonClick() = 0;

    /// Where the task's workers send their messages.
    const TPanelWnd& PanelWnd() const { return port_; }
    /// Whether OnTaskEnd has been raised.
    bool TaskEnded() const { return taskEnded_; }

    /// Tells every running worker to stop, closes the message port (queued and later messages are
    /// dropped, senders return), waits until every worker has returned and releases the copy
    /// memory. No event is raised. Called by the destructor; safe to call more than once.
    void Shutdown();

protected:
    TControllerLogic(TCopierFactory& factory, TMessagePort::TNotifier notifier);

    virtual void HandleMessage(const TWorkerMessage& m) = 0;
    /// Called by Start once the panel is running: shows that it runs and starts the task's workers.
    virtual void StartWorkers() = 0;
    /// The label that SetCaption writes.
    virtual TLabelView& CaptionLabel() = 0;
    /// The warnings the task's workers noted, taken once when the task ends.
    virtual std::vector<std::string> TakeWarnings() { return {}; }

    int64_t Now() const;
    int32_t FileCount() const;
    int64_t FileSize(int32_t index) const;

    void Log(const std::string& line);
    /// Logs "Error <code>: <the system's text>" when code is above 0.
    void LogSystemError(int32_t code);
    /// "Error <code>: <the system's text>", or nothing when code is not above 0.
    static std::string SystemErrorLine(int32_t code);
    /// Logs a failure's lines that say something and keeps the failure for the outcome: the file it
    /// happened on (empty when none) with those lines as its reason.
    void LogFailedFile(std::string path, const std::vector<std::string>& lines);
    void ViewChanged();
    void RaiseFileDone();
    /// Keeps a failure for the outcome: the file (empty when none) and why.
    void NoteFailedFile(std::string path, std::string reason);
    /// Raises OnTaskEnd with the outcome unless it was raised already. A failed task's outcome carries
    /// the failures noted so far, or, when none was noted, one without a file and with reason.
    void EndTask(TaskOutcome::TResult result, const std::string& reason = {});
    void RaiseButtonClick();

    /// Keeps a started worker so that Shutdown can stop it and wait for it.
    void Keep(const std::shared_ptr<TWorkerThread>& worker);
    /// Releases the copy memory of the worker data once.
    void FreeBlocks();

    TCopierFactory& factory_;
    TFileCopyTask task_;
    int state_ = psWaiting;
    std::shared_ptr<TThreadData> data_;

    /// Posts a message to this logic's own port, to be handled at the next Dispatch.
    void PostToSelf(uint32_t msg, uint32_t wParam = 0, uint32_t lParam = 0);

private:
    TPanelWnd port_;
    std::vector<std::shared_ptr<TWorkerThread>> workers_;
    bool blocksFreed_ = false;
    bool taskEnded_ = false;
    bool shutDown_ = false;
    std::vector<TFailedFile> failures_;
};

/// The logic of a panel whose child controls show a TView.
template <class TView> class TControllerLogicOf : public TControllerLogic {
public:
    /// Stops the workers and waits for them while the view still exists.
    ~TControllerLogicOf() override { Shutdown(); }

    const TView& View() const { return view_; }

protected:
    TControllerLogicOf(TCopierFactory& factory, TMessagePort::TNotifier notifier)
        : TControllerLogic(factory, std::move(notifier)) {}

    TView view_;
};

} // namespace tolva
