#pragma once

// What the worker data of the single-thread copier and of both block copiers have in common: the task
// copy, whether the copy memory could be had, the read and write counts, the last error and the error
// text.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/copiers/WorkerThread.h"
#include "engine/tasks/CopyTask.h"

namespace tolva {

class TCopierData : public TThreadData {
public:
    explicit TCopierData(const TFileCopyTask& task) : task_(task) {}

    void GetTask(TFileCopyTask& task) const override { task = task_; }
    void SetTask(const TFileCopyTask& task) override { task_ = task; }
    bool IsAllocated() const override { return allocated_; }
    int64_t GetReadCount() const override { return ReadCount.load(); }
    int64_t GetWriteCount() const override { return WriteCount.load(); }
    /// The low halves of the read and write counts.
    int32_t GetBlocksRead() const override { return static_cast<int32_t>(ReadCount.load()); }
    int32_t GetBlocksWritten() const override { return static_cast<int32_t>(WriteCount.load()); }
    int32_t TakeLastError() override { return LastError.exchange(0); }
    std::string TakeErrorText() override;
    std::string TakeFailureLine() override;
    std::string TakeFailurePath() override;
    std::vector<std::string> TakeWarnings() override;

    // The threads' side. The error text is written by a thread before it sends its stop message
    // and read by the panel while handling it.
    const TFileCopyTask& Task() const { return task_; }
    void SetErrorText(std::string text) { errorText_ = std::move(text); }
    /// Records a failure: the system's error code (0 when there is none) into LastError, and which
    /// file, doing what. Only the task's first failure is kept, whichever thread meets it, so that
    /// the cause is reported and not the other thread's failure that followed from it.
    void NoteFailure(int32_t code, const std::string& path, const std::string& operation);
    /// Records a warning line (WarningLine) for the panel to tell when the task ends.
    void NoteWarning(std::string line);

    std::atomic<int64_t> ReadCount{0};
    std::atomic<int64_t> WriteCount{0};
    std::atomic<int32_t> LastError{0};

protected:
    /// One piece of copy memory of the task's BlockSize; nullptr, with the reason in the error text,
    /// when the system refuses it.
    char* AllocateMemory();
    /// Gives back a piece from AllocateMemory and clears the pointer; nullptr is left alone.
    void ReleaseMemory(char*& memory);
    void SetAllocated() { allocated_ = true; }

private:
    TFileCopyTask task_;
    bool allocated_ = false;
    std::string errorText_;
    std::mutex failureMutex_;
    bool failed_ = false;
    std::string failureLine_;
    std::string failurePath_;
    std::vector<std::string> warnings_;
};

} // namespace tolva
