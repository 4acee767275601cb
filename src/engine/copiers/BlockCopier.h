#pragma once

// The two-thread block copier: a reading thread fills a ring of memory blocks from the sources while
// a writing thread empties them into the destinations, so that reading one block overlaps writing
// another. Each block carries the data of one file only; a new file always begins in a new block.

#include "engine/copiers/BlockRingData.h"
#include "engine/copiers/CopierThread.h"

namespace tolva {

struct TBlockM : TRingBlock {
    int64_t DataSize = 0; // bytes of file data the reader put into the block
    int32_t Tail = 0;     // padding the writer writes after the data when the block ends its file
};

/// Worker data of the block copier: the task copy and the ring of TBlockM.
class TBatchFileCopyData : public TBlockRingData<TBlockM> {
public:
    using TBlockRingData::TBlockRingData;
};

class TReadThread : public TCopierThread<TReadThread, TBatchFileCopyData> {
public:
    using TCopierThread::TCopierThread;

protected:
    void Execute() override;
};

class TWriteThread : public TCopierThread<TWriteThread, TBatchFileCopyData> {
public:
    using TCopierThread::TCopierThread;

protected:
    void Execute() override;
};

} // namespace tolva
