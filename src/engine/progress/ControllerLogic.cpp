/*
 * Runs the part of a copy task that the panel kinds share, from its single start to its single
 * end. Start fills in the task and calls the derived StartWorkers, whose workers report through
 * the port; a dispatched message reaches the derived HandleMessage, which ends the task through
 * EndTask. Failures noted on the way collect in one list and become the outcome. A derived class
 * must pass each started worker to Keep, because Shutdown stops and awaits just those before it
 * releases the memory they copy through.
 */
#include "engine/progress/ControllerLogic.h"

#include "engine/copiers/WorkerThread.h"
#include "platform/Clock.h"
#include "platform/Files.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace tolva {

// Ties go to the even neighbour: 1 of 8 is 12.5 and gives 12, while 3 of 8 is 37.5 and gives 38.
int PercentOf(double part, double whole) {
    if (whole <= 0)
        return 100;
    // nearbyint rounds in the default mode, to the nearest with halves to even.
    const double p = std::nearbyint(part / whole * 100.0);
    if (p < 0)
        return 0;
    if (p > 100)
        return 100;
    return static_cast<int>(p);
}

TControllerLogic::TControllerLogic(TCopierFactory& factory, TMessagePort::TNotifier notifier)
    : factory_(factory) {
    Clock = [] { return platform::TickCountMs(); };
    // Tasks hold the port by shared_ptr, so it can outlive this object; the captured pointer stays
    // valid for dispatches because Shutdown closes the port first.
    port_ = std::make_shared<TMessagePort>([this](const TWorkerMessage& m) { HandleMessage(m); },
                                           std::move(notifier));
}

TControllerLogic::~TControllerLogic() {
    Shutdown();
}

void TControllerLogic::Shutdown() {
    if (shutDown_)
        return;
    shutDown_ = true;
    // Flags go up before the port closes, so a sender released by the close already finds its own
    // set.
    for (auto& w : workers_)
        w->Terminate();
    // Closing first lets a worker blocked in a send go on and see its terminate flag.
    port_->Close();
    // A block thread may wait on a block's event again after being woken, so wake them until
    // every thread has returned.
    for (;;) {
        bool running = false;
        for (auto& w : workers_)
            running = running || !w->Finished();
        if (!running)
            break;
        if (data_ && !blocksFreed_) {
            data_->ReleaseReader();
            data_->ReleaseWriter();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Memory is released only after each worker has returned, as a running one could still be
    // using a block.
    for (auto& w : workers_)
        w->WaitFor();
    FreeBlocks();
    workers_.clear();
    data_.reset();
}

void TControllerLogic::SetCaption(const std::string& text) {
    CaptionLabel().Text = text;
    ViewChanged();
}

void TControllerLogic::Start() {
    // The list's StartNext starts a panel whatever its state; a task runs once.
    if (state_ != psWaiting)
        return;
    // The workers receive this task_, so the port and start time must be in it before
    // StartWorkers.
    task_.PanelWnd = port_;
    task_.StartTicks = Now();
    state_ = psRunning;
    StartWorkers();
}

int64_t TControllerLogic::Now() const {
    return Clock();
}

int32_t TControllerLogic::FileCount() const {
    return static_cast<int32_t>(task_.FileList.size());
}

// An index past the end is normal here: the block panel asks for the file after the last completed
// one.
int64_t TControllerLogic::FileSize(int32_t index) const {
    if (index < 0 || index >= FileCount())
        return 0;
    return task_.FileList[static_cast<size_t>(index)].Size;
}

void TControllerLogic::Log(const std::string& line) {
    if (OnLogMessage)
        OnLogMessage(line);
}

void TControllerLogic::LogSystemError(int32_t code) {
    if (code > 0)
        Log(SystemErrorLine(code));
}

std::string TControllerLogic::SystemErrorLine(int32_t code) {
    if (code <= 0)
        return {};
    return "Error " + std::to_string(code) + ": " + platform::SystemErrorText(code);
}

// Empty lines are dropped and the others joined by line breaks, so callers may pass an empty
// system error text unchecked.
void TControllerLogic::LogFailedFile(std::string path, const std::vector<std::string>& lines) {
    std::string reason;
    for (const auto& line : lines) {
        if (line.empty())
            continue;
        Log(line);
        if (!reason.empty())
            reason += '\n';
        reason += line;
    }
    // A worker that noted neither file nor cause leaves the reason to the end of the task.
    if (!path.empty() || !reason.empty())
        NoteFailedFile(std::move(path), std::move(reason));
}

void TControllerLogic::ViewChanged() {
    if (OnViewChanged)
        OnViewChanged();
}

void TControllerLogic::RaiseFileDone() {
    ViewChanged();
    if (OnFileDone)
        OnFileDone();
}

void TControllerLogic::NoteFailedFile(std::string path, std::string reason) {
    failures_.push_back({std::move(path), std::move(reason)});
}

void TControllerLogic::EndTask(TaskOutcome::TResult result, const std::string& reason) {
    if (taskEnded_)
        return;
    // Set before the events, so a handler that leads back here cannot end the task twice.
    taskEnded_ = true;
    TaskOutcome outcome;
    outcome.Result = result;
    outcome.Warnings = TakeWarnings();
    for (const auto& warning : outcome.Warnings)
        Log(warning);
    if (result == TaskOutcome::TResult::Failed) {
        // Noted failures go out only with a failed result; a cancelled task reports none.
        outcome.Failures = failures_;
        if (outcome.Failures.empty())
            outcome.Failures.push_back({{}, reason});
    }
    ViewChanged();
    if (OnTaskEnd)
        OnTaskEnd(outcome);
}

void TControllerLogic::RaiseButtonClick() {
    ViewChanged();
    if (OnButtonClick)
        OnButtonClick();
}

void TControllerLogic::Keep(const std::shared_ptr<TWorkerThread>& worker) {
    if (worker)
        workers_.push_back(worker);
}

void TControllerLogic::FreeBlocks() {
    if (data_ && !blocksFreed_) {
        // Only the copy memory goes; data_ itself stays until Shutdown, since warnings and counts
        // are still read from it.
        blocksFreed_ = true;
        data_->FreeBlocks();
    }
}

void TControllerLogic::PostToSelf(uint32_t msg, uint32_t wParam, uint32_t lParam) {
    port_->Post({msg, wParam, lParam});
}

} // namespace tolva
