#pragma once

// The progress panel of a small-files task, without widgets: the files are copied one by one by a
// TSmallFilesCopier, then flushed by a TFlusher, and the task is done after the last flush.

#include "engine/progress/ControllerLogic.h"

namespace tolva {

/// What the small-files panel's child controls show.
struct TSimpleControllerView {
    TBarView pbSAll;
    TLabelView lbSInfo{"Waiting..."};
    TLabelView lbSSpeed;
    TLabelView lbSCaption{"Task is not assigned"};
    TLabelView lbSWholeSize;
    TButtonView btnSCancel;
};

class TSimpleControllerLogic : public TControllerLogicOf<TSimpleControllerView> {
public:
    explicit TSimpleControllerLogic(TCopierFactory& factory, TMessagePort::TNotifier notifier = {})
        : TControllerLogicOf(factory, std::move(notifier)) {}

    /// Index of the last file reported, -1 before the first.
    int32_t LastDone() const { return lastDone_; }

    void SetTask(const TFileCopyTask& task) override;
    void ButtonClick() override;

protected:
    void HandleMessage(const TWorkerMessage& m) override;
    void StartWorkers() override;
    TLabelView& CaptionLabel() override { return view_.lbSCaption; }
    std::vector<std::string> TakeWarnings() override;

private:
    void FileCopied(int32_t index);
    void FileFlushed(int32_t index);
    void CopierStopped(uint32_t error, int32_t index);
    /// Logs the system's error and the file the copier failed on.
    void LogFailure(uint32_t error, int32_t index);
    void Finish();

    int32_t lastDone_ = -1;
    std::shared_ptr<TWorkerThread> copier_;
};

} // namespace tolva
