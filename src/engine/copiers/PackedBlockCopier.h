#pragma once

// Block copier M2: the ring, the two events per block, the two threads and the cancel protocol of
// the block copier, but with the data of several files packed into one block the way the
// single-thread copier packs its buffer. A task of many small files thus needs far fewer hand-overs
// between the threads and uses its block memory fully.

#include <atomic>

#include "engine/copiers/BlockRingData.h"
#include "engine/copiers/CopierThread.h"

namespace tolva {

struct TBlockM2 : TRingBlock {
    /// The pieces the block holds, back to back from offset 0; rebuilt by the reader at each fill.
    /// A piece that ends a file is the file's SectorPadding longer than its data.
    TBlockInfo Pieces;
};

/// Worker data of M2: the ring of TBlockM2, the journal, and the blocks handed each way.
class TBatchFileCopyDataM2 : public TBlockRingData<TBlockM2> {
public:
    explicit TBatchFileCopyDataM2(const TFileCopyTask& task);

    /// Blocks, not reads: the panel's blocks-in-use figure counts blocks.
    int32_t GetBlocksRead() const override { return BlocksRead.load(); }
    int32_t GetBlocksWritten() const override { return BlocksWritten.load(); }

    std::atomic<int32_t> BlocksRead{0};
    std::atomic<int32_t> BlocksWritten{0};
    /// ReadBytes is written by the reader only, WrittenBytes by the writer only.
    TJournal Journal;
};

class TReadThreadM2 : public TCopierThread<TReadThreadM2, TBatchFileCopyDataM2> {
public:
    using TCopierThread::TCopierThread;

protected:
    void Execute() override;
};

class TWriteThreadM2 : public TCopierThread<TWriteThreadM2, TBatchFileCopyDataM2> {
public:
    using TCopierThread::TCopierThread;

protected:
    void Execute() override;
};

} // namespace tolva
