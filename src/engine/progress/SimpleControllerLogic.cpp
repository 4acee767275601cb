/*
 * Drives the panel of a task whose files are copied one at a time and then, if the profile asks
 * for it, flushed. Each worker message carries a file index, and the report for the last index
 * moves the task on: from copying to flushing, or to Finish. A stopped copier instead ends the
 * task as cancelled or failed, with the cause read from the copier. The handlers rely on files
 * being reported in list order, since they compare indexes and keep no count.
 */
#include "engine/progress/SimpleControllerLogic.h"

#include "engine/copiers/WorkerThread.h"
#include "engine/progress/ProgressTexts.h"
#include "engine/settings/EngineSettings.h"
#include "platform/Files.h"

namespace tolva {

// Replaces the whole task, so it belongs before Start, which writes the port and start time into
// the same copy.
void TSimpleControllerLogic::SetTask(const TFileCopyTask& task) {
    task_ = task;
    view_.lbSCaption.Text = "No optimization: " + FormatCount(FileCount()) + " files";
    view_.lbSWholeSize.Text = FormatSize(task_.TotalSize);
    ViewChanged();
}

void TSimpleControllerLogic::StartWorkers() {
    view_.lbSSpeed.Text = "Copying files...";
    // Held here as well as in the kept workers, because the button and the failure texts need this
    // particular one.
    copier_ = factory_.StartSmallFilesCopier(task_);
    Keep(copier_);
    ViewChanged();
}

void TSimpleControllerLogic::ButtonClick() {
    // The flush cannot be cancelled: in any other state the click is only reported.
    if (state_ == psRunning) {
        // The state stays psRunning: the task ends when the copier reports its stop, or goes on
        // normally if the last file's report comes instead.
        view_.lbSSpeed.Text = "Terminating...";
        if (copier_)
            copier_->Terminate();
    }
    RaiseButtonClick();
}

void TSimpleControllerLogic::HandleMessage(const TWorkerMessage& m) {
    switch (m.Msg) {
    case TM_SMALL_FILE_DONE:
        FileCopied(static_cast<int32_t>(m.LParam));
        break;
    case TM_FILE_FLUSHED:
        FileFlushed(static_cast<int32_t>(m.LParam));
        break;
    case TM_WORKER_STOPPED:
        CopierStopped(m.WParam, static_cast<int32_t>(m.LParam));
        break;
    default:
        break;
    }
}

void TSimpleControllerLogic::FileCopied(int32_t index) {
    const int32_t n = FileCount();
    if (index < 0 || index >= n)
        return;
    lastDone_ = index;
    // Uses the index, not the number done: four files give 0, 25, 50 and 75, and 100 is left to
    // Finish.
    view_.pbSAll.Position = PercentOf(index, n);
    view_.lbSInfo.Text = FormatCount(index + 1) + " files done";
    RaiseFileDone();
    if (index != n - 1)
        return;
    if (task_.Profile.Flush) {
        // The flusher's messages wait for a later dispatch on this thread, so state and view are
        // set before the first is handled.
        Keep(factory_.StartFlusher(task_));
        view_.pbSAll.Position = 0;
        view_.lbSSpeed.Text = "Flushing buffers...";
        state_ = psFlushing;
        ViewChanged();
    } else {
        Finish();
    }
}

void TSimpleControllerLogic::FileFlushed(int32_t index) {
    const int32_t n = FileCount();
    if (index < 0 || index >= n)
        return;
    lastDone_ = index;
    view_.lbSInfo.Text = FormatCount(index + 1) + " files done";
    if (index == n - 1) {
        Finish();
        return;
    }
    // The extra step in the whole keeps the bar below full until the end: four files give 20, 40
    // and 60, then Finish sets 100.
    view_.pbSAll.Position = PercentOf(index + 1, n + 1);
    ViewChanged();
}

void TSimpleControllerLogic::CopierStopped(uint32_t error, int32_t index) {
    if (TaskEnded())
        return;
    // The state and the controls stay as they were; the main window removes the panel.
    Log(".");
    if (error == weTerminated) {
        Log("Task was canceled.");
        EndTask(TaskOutcome::TResult::Cancelled);
        return;
    }
    LogFailure(error, index);
    // The text given here reaches the outcome only if LogFailure had neither a path nor a system
    // error to note.
    EndTask(TaskOutcome::TResult::Failed, WorkerErrorText(error));
}

void TSimpleControllerLogic::LogFailure(uint32_t error, int32_t index) {
    // Empty when there is no copier or its code is not above 0; LogFailedFile then skips the line.
    const std::string systemError = copier_ ? SystemErrorLine(copier_->StopError().Code) : std::string{};
    if (index < 0 || index >= FileCount()) {
        // A hard link made after the files names itself in the error.
        const std::string path = copier_ ? copier_->StopError().Path : std::string{};
        if (path.empty())
            LogFailedFile({}, {systemError});
        else
            LogFailedFile(path, {systemError, FailureLine("linking", path)});
        return;
    }
    const auto& file = task_.FileList[static_cast<size_t>(index)];
    if (error == weCreateDir) {
        // The failure is recorded against the folder, since the file itself was never reached.
        const std::string dir = platform::PathDir(file.Dest);
        LogFailedFile(dir, {systemError, FailureLine("creating the folder", dir)});
    } else if (error == weVerify) {
        LogFailedFile(file.Dest,
                      {systemError, FailureLine("verifying (the copy differs from its source)", file.Dest)});
    } else if (copier_ && copier_->StopError().Code == 0 && !copier_->StopError().Text.empty()) {
        // A failure that is no system error (a source whose size changed) names its cause as the block
        // copiers do.
        LogFailedFile(file.Source, {FailureLine("reading (" + copier_->StopError().Text + ")", file.Source)});
    } else {
        LogFailedFile(file.Source, {systemError, FailureLine("copying", file.Source + " -> " + file.Dest)});
    }
}

std::vector<std::string> TSimpleControllerLogic::TakeWarnings() {
    return copier_ ? copier_->TakeWarnings() : std::vector<std::string>{};
}

// Reached from the last copy without a flush, or from the last flush. View and state are set first
// because EndTask raises the view change and then OnTaskEnd, whose handler should find psFinished.
void TSimpleControllerLogic::Finish() {
    view_.lbSInfo.Bold = true;
    view_.btnSCancel.Caption = "Close";
    view_.pbSAll.Position = 100;
    state_ = psFinished;
    EndTask(TaskOutcome::TResult::Done);
}

} // namespace tolva
