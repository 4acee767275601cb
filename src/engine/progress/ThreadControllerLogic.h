#pragma once

// The progress panel of a single-thread or block-copier task, without widgets: it starts the
// task's workers, turns their messages into bars, counts, speed and time left, runs the cancel
// protocol between a reading and a writing thread, and flushes the files when the task asks for it.

#include "engine/progress/ControllerLogic.h"

namespace tolva {

/// What the block panel's child controls show.
struct TThreadControllerView {
    TSignal sgRead = TSignal::Hidden;
    TSignal sgWrite = TSignal::Hidden;
    TBarView pbFile;
    TBarView pbAll;
    TBarView pbBlocksFill;
    TLabelView lbInfo{"Waiting..."};
    TLabelView lbSpeed;
    TLabelView lbETE;
    TLabelView lbETA;
    TLabelView lbReads{"Reads: 0"};
    TLabelView lbWrites{"Writes: 0"};
    TLabelView lbCaption{"Task is not assigned"};
    TLabelView lbUsingBlocks;
    TLabelView lbWholeSize;
    TLabelView lbWholeBlocks;
    TLabelView lbBlockSize;
    TLabelView lbTo{"to:"};
    TLabelView lbFrom{"from:"};
    TLabelView lbToInfo;
    TLabelView lbFromInfo;
    TButtonView btnCancel;
    /// A single-thread task has no block bar: the block-size label then stands right-aligned under
    /// the end of the hidden bar, where the number of block fills would stand.
    bool BlockSizeUnderBarEnd = false;
};

class TThreadControllerLogic : public TControllerLogicOf<TThreadControllerView> {
public:
    explicit TThreadControllerLogic(TCopierFactory& factory, TMessagePort::TNotifier notifier = {})
        : TControllerLogicOf(factory, std::move(notifier)) {}

    /// Index of the file completed last, -1 before the first.
    int32_t CurrentFile() const { return currentFile_; }
    /// Sum of the sizes of the completed files.
    int64_t DoneBytes() const { return doneBytes_; }

    void SetTask(const TFileCopyTask& task) override;
    void ButtonClick() override;

protected:
    void HandleMessage(const TWorkerMessage& m) override;
    void StartWorkers() override;
    TLabelView& CaptionLabel() override { return view_.lbCaption; }
    std::vector<std::string> TakeWarnings() override;

private:
    bool BlockMode() const;
    void BytesWritten(int64_t bytes);
    void FileDone(int32_t index);
    void ThreadState(uint32_t wParam, uint32_t lParam);
    void UpdateBlockFill();
    void FileFlushed(int32_t index);
    void ReaderDone();
    void WorkerStopped(uint32_t error, uint32_t side);
    /// Logs the system's error and the file and operation of the task's first failure.
    void LogFailure();
    void FinishAlone(const std::string& text, TaskOutcome::TResult result);
    void FinishAsPair(const std::string& text, TaskOutcome::TResult result);
    void EndWithoutWorkers();

    int32_t currentFile_ = -1;
    int64_t doneBytes_ = 0;
    bool readerDone_ = false;
    bool writerDone_ = false;
    // Set once the last file has been written: from then on no copier thread is running.
    bool copyComplete_ = false;
    TCopierThreads threads_;
};

} // namespace tolva
