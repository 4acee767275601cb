#include "engine/progress/ThreadControllerLogic.h"

#include "engine/copiers/WorkerThread.h"
#include "engine/progress/ProgressTexts.h"

#include <algorithm>

namespace tolva {

namespace {

// Posted by Start to its own port when the worker data got no memory, so that the task ends on a
// later dispatch and never inside the Start call (which the panel list makes under its lock).
constexpr uint32_t kStartFailed = 0x04FF;

std::string Trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    const auto last = s.find_last_not_of(' ');
    return s.substr(first, last - first + 1);
}

std::string FilesDoneText(int32_t done, int32_t count) {
    return "Files: " + std::to_string(done) + " of " + std::to_string(count) + " done";
}

} // namespace

bool TThreadControllerLogic::BlockMode() const {
    return task_.Profile.Mode != 0;
}

void TThreadControllerLogic::SetTask(const TFileCopyTask& task) {
    task_ = task;
    view_.lbCaption.Text = "Task " + std::to_string(task_.TaskId);
    view_.lbWholeSize.Text = FormatSize(task_.TotalSize);
    view_.lbBlockSize.Text = FormatSize(task_.Profile.BlockSize);
    view_.lbFromInfo.Text = task_.SourceRoot;
    view_.lbToInfo.Text = task_.DestRoot;
    if (!BlockMode()) {
        view_.pbBlocksFill.Visible = false;
        view_.lbUsingBlocks.Visible = false;
        view_.lbWholeBlocks.Visible = false;
        view_.BlockSizeUnderBarEnd = true;
    } else {
        view_.lbWholeBlocks.Text = task_.Profile.UseM2 == 1 ? "M2" : FormatCount(task_.WholeBlocks);
    }
    ViewChanged();
}

void TThreadControllerLogic::StartWorkers() {
    view_.lbInfo.Text = "Copying...";
    if (!BlockMode())
        view_.pbBlocksFill.Visible = false;
    else
        view_.pbBlocksFill.Max = std::max(task_.Profile.BlockCount, 1);
    data_ = factory_.CreateThreadData(task_);
    if (data_ && data_->IsAllocated()) {
        threads_ = factory_.StartCopier(task_, data_);
        Keep(threads_.Reader);
        Keep(threads_.Writer);
        readerDone_ = false;
        writerDone_ = false;
        ViewChanged();
        return;
    }
    ViewChanged();
    if (!BlockMode())
        LogFailedFile({}, {"Could not allocate memory."});
    else
        LogFailedFile({}, {"Could not allocate memory: " + (data_ ? data_->TakeErrorText() : std::string())});
    // No worker will ever report; end the task as a failure on the next dispatch.
    PostToSelf(kStartFailed);
}

void TThreadControllerLogic::ButtonClick() {
    view_.btnCancel.Enabled = false;
    if (state_ == psRunning) {
        view_.lbSpeed.Text = "Terminating...";
        view_.lbETE.Text.clear();
        // A thread whose part of the task has completed is not touched; after the last file has been
        // written only the flusher may run, and it cannot be stopped.
        if (!copyComplete_) {
            if (threads_.Reader && (!BlockMode() || !readerDone_))
                threads_.Reader->Terminate();
            if (threads_.Writer && !writerDone_)
                threads_.Writer->Terminate();
        }
        state_ = psTerminating;
    }
    RaiseButtonClick();
}

void TThreadControllerLogic::HandleMessage(const TWorkerMessage& m) {
    switch (m.Msg) {
    case TM_BYTES_WRITTEN:
        BytesWritten(JoinCount(m.WParam, m.LParam));
        break;
    case TM_FILE_DONE:
        FileDone(static_cast<int32_t>(m.LParam));
        break;
    case TM_THREAD_STATE:
        ThreadState(m.WParam, m.LParam);
        break;
    case TM_FILE_FLUSHED:
        FileFlushed(static_cast<int32_t>(m.LParam));
        break;
    case TM_READER_DONE:
        ReaderDone();
        break;
    case TM_WORKER_STOPPED:
        WorkerStopped(m.WParam, m.LParam);
        break;
    case kStartFailed:
        EndWithoutWorkers();
        break;
    default:
        break;
    }
}

void TThreadControllerLogic::BytesWritten(int64_t bytes) {
    const int64_t total = task_.TotalSize;
    const int64_t done = doneBytes_ + bytes;
    view_.pbAll.Position = PercentOf(static_cast<double>(done), static_cast<double>(total));

    const int64_t fileSize = FileSize(currentFile_ + 1);
    if (fileSize == 0 && bytes == 0) {
        // An empty file written: there is nothing to measure and nothing went wrong.
        view_.pbFile.Position = 100;
    } else if (fileSize == 0) {
        // The file bar has no size to measure against; say so in the log and go on.
        const char* reason =
            bytes == 0 ? "Invalid floating point operation" : "Floating point division by zero";
        Log(std::string(reason) + "\r\nb=" + std::to_string(bytes) + ", fSize=" + std::to_string(fileSize));
    } else {
        // A file's last write may include padding beyond its size; the bar then stays at its maximum.
        view_.pbFile.Position = PercentOf(static_cast<double>(bytes), static_cast<double>(fileSize));
    }

    view_.lbWholeSize.Text = FormatSize(done) + " of " + FormatSize(total);
    const int64_t elapsed = Now() - task_.StartTicks;
    view_.lbSpeed.Text = Trimmed("Speed: " + FormatSpeed(done, elapsed));
    if (done > 0) {
        // Elapsed time times the bytes left can overflow 64 bits on a large task.
        int64_t product = 0;
        const int64_t left =
            __builtin_mul_overflow(elapsed, total - done, &product)
                ? static_cast<int64_t>(static_cast<long double>(elapsed) * (total - done) / done)
                : product / done;
        if (task_.Profile.Flush) {
            view_.lbETE.Text = Trimmed("Time left: more than " + FormatDuration(left));
        } else {
            view_.lbETE.Text = Trimmed("Time left: " + FormatDuration(left));
            view_.lbETA.Text = "ETA: " + FormatClock(left);
        }
    }
    ViewChanged();
}

void TThreadControllerLogic::FileDone(int32_t index) {
    const int32_t n = FileCount();
    if (index < 0 || index >= n)
        return;
    currentFile_ = index;
    doneBytes_ += FileSize(index);
    view_.pbAll.Position = PercentOf(static_cast<double>(doneBytes_), static_cast<double>(task_.TotalSize));
    view_.pbFile.Position = 0;
    view_.lbInfo.Text = FilesDoneText(index + 1, n);
    RaiseFileDone();
    if (index != n - 1)
        return;

    copyComplete_ = true;
    view_.lbETE.Text.clear();
    view_.lbETA.Text.clear();
    view_.lbUsingBlocks.Text.clear();
    if (BlockMode()) {
        view_.pbBlocksFill.Position = 0;
        view_.pbBlocksFill.Hint.clear();
    }
    FreeBlocks();
    if (task_.Profile.Flush) {
        Keep(factory_.StartFlusher(task_));
        view_.pbFile.Position = 0;
        view_.pbAll.Position = 0;
        view_.lbInfo.Text = "Flushing buffers...";
        view_.sgRead = TSignal::Hidden;
        view_.sgWrite = TSignal::Blue;
        ViewChanged();
        return;
    }
    view_.lbInfo.Bold = true;
    view_.btnCancel.Caption = "Close";
    view_.sgRead = TSignal::Hidden;
    view_.sgWrite = TSignal::Hidden;
    state_ = psFinished;
    EndTask(TaskOutcome::TResult::Done);
}

void TThreadControllerLogic::ThreadState(uint32_t wParam, uint32_t lParam) {
    const auto reads = [this] { return "Reads: " + FormatCount(data_ ? data_->GetReadCount() : 0); };
    const auto writes = [this] { return "Writes: " + FormatCount(data_ ? data_->GetWriteCount() : 0); };
    if (!BlockMode()) {
        if (lParam == 0) {
            view_.sgRead = TSignal::Red;
            view_.sgWrite = TSignal::Hidden;
            view_.lbWrites.Text = writes();
        } else {
            view_.sgRead = TSignal::Hidden;
            view_.sgWrite = TSignal::Red;
            view_.lbReads.Text = reads();
        }
        ViewChanged();
        return;
    }
    // Only the high word tells the threads apart; the low word is a truncated TaskId.
    const uint32_t side = wParam >> 16;
    if (side == 0) {
        if (lParam != 0) {
            view_.sgRead = TSignal::Red;
        } else {
            view_.sgRead = TSignal::Hidden;
            view_.lbReads.Text = reads();
            UpdateBlockFill();
        }
    } else if (side == 1) {
        if (lParam != 0) {
            view_.sgWrite = TSignal::Red;
        } else {
            view_.sgWrite = TSignal::Hidden;
            view_.lbWrites.Text = writes();
            UpdateBlockFill();
        }
    }
    ViewChanged();
}

void TThreadControllerLogic::UpdateBlockFill() {
    if (!data_)
        return;
    // The two counters are 32-bit and may wrap on a very long task; their difference does not.
    const auto filled = static_cast<int32_t>(static_cast<uint32_t>(data_->GetBlocksRead()) -
                                             static_cast<uint32_t>(data_->GetBlocksWritten()));
    view_.pbBlocksFill.Position = std::clamp(filled, 0, view_.pbBlocksFill.Max);
    view_.lbUsingBlocks.Text = std::to_string(filled) + " of " + std::to_string(task_.Profile.BlockCount);
}

void TThreadControllerLogic::FileFlushed(int32_t index) {
    const int32_t n = FileCount();
    if (index < 0 || index >= n)
        return;
    view_.lbSpeed.Text = "Speed: " + FormatSpeed(task_.TotalSize, Now() - task_.StartTicks);
    if (index != n - 1) {
        view_.pbAll.Position = PercentOf(index + 1, n + 1);
        ViewChanged();
        return;
    }
    view_.sgRead = TSignal::Hidden;
    view_.sgWrite = TSignal::Hidden;
    view_.lbInfo.Bold = true;
    view_.lbInfo.Text = FilesDoneText(currentFile_ + 1, n);
    view_.btnCancel.Caption = "Close";
    view_.pbAll.Position = 100;
    state_ = psFinished;
    EndTask(TaskOutcome::TResult::Done);
}

void TThreadControllerLogic::ReaderDone() {
    if (!BlockMode())
        return;
    readerDone_ = true;
    // The writer failed or was cancelled while the reader was reading its last block: the reader's
    // end is the last report this task will get, so it ends the task as the reader's stop would.
    if (writerDone_ && !TaskEnded()) {
        if (task_.ErrorCode != 0)
            FinishAsPair(WorkerErrorText(static_cast<uint32_t>(task_.ErrorCode)),
                         TaskOutcome::TResult::Failed);
        else
            FinishAsPair("Task was canceled.", TaskOutcome::TResult::Cancelled);
    }
}

void TThreadControllerLogic::WorkerStopped(uint32_t error, uint32_t side) {
    // Every stop is answered once; a stray report after the end changes nothing.
    if (TaskEnded())
        return;
    Log(".");
    if (!BlockMode()) {
        if (error != weTerminated) {
            LogFailure();
            FinishAlone(WorkerErrorText(error), TaskOutcome::TResult::Failed);
        } else {
            FinishAlone("Task was canceled.", TaskOutcome::TResult::Cancelled);
        }
        return;
    }
    if (error == weTerminated && task_.ErrorCode != 0) {
        // The second thread stopped after the first one failed.
        FinishAsPair(WorkerErrorText(static_cast<uint32_t>(task_.ErrorCode)), TaskOutcome::TResult::Failed);
        return;
    }
    const bool reader = side == 0;
    bool& selfDone = reader ? readerDone_ : writerDone_;
    const bool otherDone = reader ? writerDone_ : readerDone_;
    selfDone = true;
    if (otherDone) {
        // The other thread had ended before: this is the task's first failure, and its cause must
        // be told like any other.
        if (error != weTerminated && task_.ErrorCode == 0)
            LogFailure();
        if (error == weTerminated)
            FinishAsPair("Task was canceled.", TaskOutcome::TResult::Cancelled);
        else
            FinishAsPair(WorkerErrorText(error), TaskOutcome::TResult::Failed);
        return;
    }
    if (error != weTerminated) {
        task_.ErrorCode = static_cast<int32_t>(error);
        LogFailure();
    }
    // The reporting thread is still inside its send: stop the other one and wake it from its wait.
    auto& other = reader ? threads_.Writer : threads_.Reader;
    if (other)
        other->Terminate();
    if (data_) {
        if (reader)
            data_->ReleaseWriter();
        else
            data_->ReleaseReader();
    }
    ViewChanged();
}

void TThreadControllerLogic::LogFailure() {
    if (!data_)
        return;
    const std::string systemError = SystemErrorLine(data_->TakeLastError());
    std::string path = data_->TakeFailurePath();
    LogFailedFile(std::move(path), {systemError, data_->TakeFailureLine()});
}

void TThreadControllerLogic::FinishAlone(const std::string& text, TaskOutcome::TResult result) {
    view_.lbSpeed.Text = "Terminated";
    FreeBlocks();
    state_ = psFinished;
    Log(text);
    EndTask(result, text);
}

void TThreadControllerLogic::FinishAsPair(const std::string& text, TaskOutcome::TResult result) {
    view_.lbSpeed.Text = "Terminated";
    FreeBlocks();
    state_ = psFinished;
    Log(text);
    Log(data_ ? data_->TakeErrorText() : std::string());
    EndTask(result, text);
}

std::vector<std::string> TThreadControllerLogic::TakeWarnings() {
    return data_ ? data_->TakeWarnings() : std::vector<std::string>{};
}

void TThreadControllerLogic::EndWithoutWorkers() {
    view_.lbSpeed.Text = "Terminated";
    FreeBlocks();
    state_ = psFinished;
    EndTask(TaskOutcome::TResult::Failed);
}

} // namespace tolva
