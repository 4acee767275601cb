#pragma once

// Worker data over a ring of memory blocks, shared by both block copiers: the task copy, the blocks
// with their two events each, the counters and the last error.

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "engine/CopierIO.h"
#include "engine/FilesUtils.h"
#include "engine/TolvaAbstract.h"
#include "engine/TolvaCommon.h"
#include "platform/Event.h"

namespace tolva {

template <class TBlock> class TBlockRingData : public TThreadData {
public:
    /// Obtains BlockCount blocks of BlockSize bytes. As soon as one block's memory cannot be had,
    /// the blocks obtained before are released again and no further block is tried.
    explicit TBlockRingData(const TFileCopyTask& task) : task_(task) {
        const int32_t count = task_.Profile.BlockCount;
        const int32_t size = task_.Profile.BlockSize;
        if (count < 1 || size < copier::SectorSize() || size % copier::SectorSize() != 0) {
            // Planning gives no blocks when the copy memory is below two sectors, and every read
            // and write must be a whole number of sectors: the threads could not run on such a ring.
            errorText_ =
                "Block size or block count unusable: " + std::to_string(size) + " x " + std::to_string(count);
            return;
        }
        ring_.reserve(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            void* p = nullptr;
            if (!AllocBlock(p, size, errorText_)) {
                FreeBlocks();
                ring_.clear();
                return;
            }
            auto block = std::make_unique<TBlock>();
            block->Memory = static_cast<char*>(p);
            ring_.push_back(std::move(block));
        }
        allocated_ = true;
    }
    ~TBlockRingData() override { FreeBlocks(); }

    void GetTask(TFileCopyTask& task) const override { task = task_; }
    void SetTask(const TFileCopyTask& task) override { task_ = task; }
    bool IsAllocated() const override { return allocated_; }
    int64_t GetReadCount() const override { return ReadCount.load(); }
    int64_t GetWriteCount() const override { return WriteCount.load(); }
    int32_t GetBlocksRead() const override { return static_cast<int32_t>(ReadCount.load()); }
    int32_t GetBlocksWritten() const override { return static_cast<int32_t>(WriteCount.load()); }
    int32_t TakeLastError() override { return LastError.exchange(0); }

    /// Releases the blocks' memory. The events stay until the data itself goes, so that a thread
    /// still on its way out never meets a destroyed event.
    void FreeBlocks() override {
        for (auto& block : ring_) {
            if (block->Memory != nullptr) {
                FreeBlock(block->Memory, task_.Profile.BlockSize);
                block->Memory = nullptr;
            }
        }
    }
    void ReleaseReader() override {
        for (auto& block : ring_)
            block->FreeEvent.Set();
    }
    void ReleaseWriter() override {
        for (auto& block : ring_)
            block->FilledEvent.Set();
    }
    std::string TakeErrorText() override {
        std::string text;
        text.swap(errorText_);
        return text;
    }

    // The threads' side. The error text is written by a thread before it sends its stop message
    // and read by the panel while handling it.
    const TFileCopyTask& Task() const { return task_; }
    TBlock& Block(int index) { return *ring_[static_cast<size_t>(index)]; }
    int BlockCount() const { return static_cast<int>(ring_.size()); }
    void SetErrorText(std::string text) { errorText_ = std::move(text); }

    std::atomic<int64_t> ReadCount{0};
    std::atomic<int64_t> WriteCount{0};
    std::atomic<int32_t> LastError{0};

private:
    TFileCopyTask task_;
    std::vector<std::unique_ptr<TBlock>> ring_;
    bool allocated_ = false;
    std::string errorText_;
};

} // namespace tolva
