#pragma once

// Worker data over a ring of memory blocks, shared by both block copiers: the task copy, the blocks
// with their two events each, the counters and the last error.
//
// A block belongs to the reader from the moment it resets the block's free event until it sets the
// filled event, and to the writer from resetting the filled event until setting the free event. Both
// walk the ring in the same order, so the writer takes blocks in the order the reader filled them.

#include <memory>
#include <string>
#include <vector>

#include "engine/copiers/CopierData.h"
#include "engine/copiers/CopierIO.h"
#include "engine/copiers/WorkerThread.h"
#include "platform/Event.h"

namespace tolva {

/// What every block of a ring has: its memory and the two events that hand it from thread to thread.
struct TRingBlock {
    char* Memory = nullptr;
    platform::ManualResetEvent FreeEvent{true};
    platform::ManualResetEvent FilledEvent{false};
};

template <class TBlock> class TBlockRingData : public TCopierData {
public:
    /// Obtains BlockCount blocks of BlockSize bytes. As soon as one block's memory cannot be had,
    /// the blocks obtained before are released again and no further block is tried.
    explicit TBlockRingData(const TFileCopyTask& task) : TCopierData(task) {
        const int32_t count = task.Profile.BlockCount;
        const int32_t size = task.Profile.BlockSize;
        if (count < 1 || !copier::HoldsWholeSectors(size, copier::SectorSize(task))) {
            // Planning gives no blocks when the copy memory is below two sectors, and every read
            // and write must be a whole number of sectors: the threads could not run on such a ring.
            SetErrorText("Block size or block count unusable: " + std::to_string(size) + " x " +
                         std::to_string(count));
            return;
        }
        ring_.reserve(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            char* memory = AllocateMemory();
            if (memory == nullptr) {
                FreeBlocks();
                ring_.clear();
                return;
            }
            auto block = std::make_unique<TBlock>();
            block->Memory = memory;
            ring_.push_back(std::move(block));
        }
        SetAllocated();
    }
    ~TBlockRingData() override { FreeBlocks(); }

    /// Releases the blocks' memory. The events stay until the data itself goes, so that a thread
    /// still on its way out never meets a destroyed event.
    void FreeBlocks() override {
        for (auto& block : ring_)
            ReleaseMemory(block->Memory);
    }
    void ReleaseReader() override {
        for (auto& block : ring_)
            block->FreeEvent.Set();
    }
    void ReleaseWriter() override {
        for (auto& block : ring_)
            block->FilledEvent.Set();
    }

    // The threads' side.
    TBlock& Block(int index) { return *ring_[static_cast<size_t>(index)]; }
    int BlockCount() const { return static_cast<int>(ring_.size()); }
    int NextBlock(int index) const { return (index + 1) % BlockCount(); }

private:
    std::vector<std::unique_ptr<TBlock>> ring_;
};

namespace copier {

/// Takes the next block of the ring for a thread: announces the wait (thread state 0), waits for
/// the block's event without a time limit, then resets it and announces the work (state 1).
/// False, with the event left as it is, when the thread was asked to terminate meanwhile.
inline bool TakeBlock(const TWorkerThread& thread, platform::ManualResetEvent& event, const TPanelWnd& port,
                      uint32_t threadWord) {
    PostTo(port, TM_THREAD_STATE, threadWord, 0);
    event.Wait();
    if (thread.Terminated())
        return false;
    event.Reset();
    PostTo(port, TM_THREAD_STATE, threadWord, 1);
    return true;
}

} // namespace copier

} // namespace tolva
