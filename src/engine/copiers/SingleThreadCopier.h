#pragma once

// The single-thread copier: one thread, one buffer, working in rounds. A read phase fills the buffer
// with the data of as many files as fit, back to back; a write phase writes those pieces to their
// destinations. Small files thus share one read and one write round; a file larger than the buffer
// passes through it in several rounds with its source and destination open in between.

#include "engine/copiers/CopierData.h"
#include "engine/copiers/CopierThread.h"

namespace tolva {

/// Worker data of the single-thread copier: the task copy and one buffer of BlockSize bytes.
class TSingleThreadData : public TCopierData {
public:
    explicit TSingleThreadData(const TFileCopyTask& task);
    ~TSingleThreadData() override { FreeBlocks(); }

    void FreeBlocks() override { ReleaseMemory(buffer_); }
    void ReleaseReader() override {}
    void ReleaseWriter() override {}

    // The thread's side.
    char* Buffer() const { return buffer_; }

private:
    char* buffer_ = nullptr;
};

/// The copier thread.
class TSingleThreadM : public TCopierThread<TSingleThreadM, TSingleThreadData> {
public:
    using TCopierThread::TCopierThread;

protected:
    void Execute() override;
};

} // namespace tolva
