#pragma once

// The two-thread block copier: a reading thread fills a ring of memory blocks from the sources while
// a writing thread empties them into the destinations, so that reading one block overlaps writing
// another. Each block carries the data of one file only; a new file always begins in a new block.
//
// A block belongs to the reader from the moment it resets the block's free event until it sets the
// filled event, and to the writer from resetting the filled event until setting the free event. Both
// walk the ring in the same order, so the writer takes blocks in the order the reader filled them.

#include <memory>

#include "engine/BlockRingData.h"
#include "platform/Event.h"

namespace tolva {

struct TBlockM {
    char* Memory = nullptr;
    platform::ManualResetEvent FreeEvent{true};
    platform::ManualResetEvent FilledEvent{false};
    int64_t DataSize = 0; // bytes of file data the reader put into the block
    int32_t Tail = 0;     // padding the writer writes after the data when the block ends its file
};

/// Worker data of the block copier: the task copy and the ring of TBlockM.
class TBatchFileCopyData : public TBlockRingData<TBlockM> {
public:
    using TBlockRingData::TBlockRingData;
};

class TReadThread : public TWorkerThread {
public:
    static std::shared_ptr<TReadThread> Create(std::shared_ptr<TBatchFileCopyData> data);
    explicit TReadThread(std::shared_ptr<TBatchFileCopyData> data) : data_(std::move(data)) {}

protected:
    void Execute() override;

private:
    std::shared_ptr<TBatchFileCopyData> data_;
};

class TWriteThread : public TWorkerThread {
public:
    static std::shared_ptr<TWriteThread> Create(std::shared_ptr<TBatchFileCopyData> data);
    explicit TWriteThread(std::shared_ptr<TBatchFileCopyData> data) : data_(std::move(data)) {}

protected:
    void Execute() override;

private:
    std::shared_ptr<TBatchFileCopyData> data_;
};

} // namespace tolva
