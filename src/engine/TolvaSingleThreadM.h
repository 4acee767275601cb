#pragma once

// The single-thread copier: one thread, one buffer, working in rounds. A read phase fills the buffer
// with the data of as many files as fit, back to back; a write phase writes those pieces to their
// destinations. Small files thus share one read and one write round; a file larger than the buffer
// passes through it in several rounds with its source and destination open in between.

#include <atomic>
#include <memory>
#include <string>

#include "engine/FilesUtils.h"
#include "engine/TolvaAbstract.h"
#include "engine/TolvaCommon.h"

namespace tolva {

/// Worker data of the single-thread copier: the task copy and one buffer of BlockSize bytes.
class TSingleThreadData : public TThreadData {
public:
    explicit TSingleThreadData(const TFileCopyTask& task);
    ~TSingleThreadData() override;

    void GetTask(TFileCopyTask& task) const override;
    void SetTask(const TFileCopyTask& task) override;
    bool IsAllocated() const override;
    int64_t GetReadCount() const override;
    int64_t GetWriteCount() const override;
    int32_t GetBlocksRead() const override;
    int32_t GetBlocksWritten() const override;
    int32_t TakeLastError() override;
    void FreeBlocks() override;
    void ReleaseReader() override {}
    void ReleaseWriter() override {}
    std::string TakeErrorText() override;

    // The thread's side.
    const TFileCopyTask& Task() const { return task_; }
    char* Buffer() const { return buffer_; }
    std::atomic<int64_t> ReadCount{0};
    std::atomic<int64_t> WriteCount{0};
    std::atomic<int32_t> LastError{0};

private:
    TFileCopyTask task_;
    char* buffer_ = nullptr;
    bool allocated_ = false;
    std::string errorText_;
};

/// The copier thread. It holds the data for as long as it runs and frees itself when it ends.
class TSingleThreadM : public TWorkerThread {
public:
    /// Creates the thread and starts it.
    static std::shared_ptr<TSingleThreadM> Create(std::shared_ptr<TSingleThreadData> data);

    explicit TSingleThreadM(std::shared_ptr<TSingleThreadData> data) : data_(std::move(data)) {}

protected:
    void Execute() override;

private:
    std::shared_ptr<TSingleThreadData> data_;
};

} // namespace tolva
