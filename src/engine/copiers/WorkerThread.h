#pragma once

// What every panel and every copier share: the worker data that a task's threads and its panel hold
// together, and the worker thread with its terminate flag.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/Result.h"

namespace tolva {

struct TFileCopyTask;

/// Worker data: one per running task, shared by the panel (main thread) and the task's worker
/// threads. It lives until the last thread that can touch it has returned: the threads hold it by
/// shared_ptr, and so does the panel.
///
/// The counters are written by the workers and read by the panel at any time; they are atomic so
/// that a displayed value is at worst one step old. LastError and the error text are written by a
/// worker before it sends its stop message, and read by the panel only while handling that message.
class TThreadData {
public:
    virtual ~TThreadData() = default;

    virtual void GetTask(TFileCopyTask& task) const = 0;
    virtual void SetTask(const TFileCopyTask& task) = 0;
    virtual bool IsAllocated() const = 0;
    virtual int64_t GetReadCount() const = 0;
    virtual int64_t GetWriteCount() const = 0;
    virtual int32_t GetBlocksRead() const = 0;
    virtual int32_t GetBlocksWritten() const = 0;
    /// Returns the stored system error code and sets it to 0.
    virtual int32_t TakeLastError() = 0;
    /// Releases the copy memory; called once by the panel after the task has ended.
    virtual void FreeBlocks() = 0;
    /// Wakes a reader waiting for a free block (block copiers only).
    virtual void ReleaseReader() = 0;
    /// Wakes a writer waiting for a filled block (block copiers only).
    virtual void ReleaseWriter() = 0;
    /// Returns the reason or diagnostic text and clears it.
    virtual std::string TakeErrorText() = 0;
    /// Returns the line that names the file and the operation of the task's first failure, and
    /// clears it; empty when no worker has failed or the data does not record it.
    virtual std::string TakeFailureLine() { return {}; }
    /// The file of the task's first failure, and clears it; empty as TakeFailureLine.
    virtual std::string TakeFailurePath() { return {}; }
    /// The warnings the workers noted (copies that stand without an attribute their file system refused),
    /// in the order noted, and clears them.
    virtual std::vector<std::string> TakeWarnings() { return {}; }
};

/// A copier's thread. It starts running at once when Start is called and keeps itself alive until
/// Execute returns (the threads of a task free themselves when they end); whoever else holds it may
/// ask it to terminate and may wait for it.
class TWorkerThread : public std::enable_shared_from_this<TWorkerThread> {
public:
    virtual ~TWorkerThread() = default;

    /// Starts Execute on a new thread. Call once, on an object owned by a shared_ptr.
    void Start() {
        auto self = shared_from_this();
        std::thread([self] {
            self->Execute();
            {
                std::lock_guard lock(self->mutex_);
                self->finished_ = true;
            }
            self->done_.notify_all();
        }).detach();
    }

    /// Asks the thread to stop; it looks at the flag after each read and write.
    void Terminate() { terminated_.store(true, std::memory_order_relaxed); }
    bool Terminated() const { return terminated_.load(std::memory_order_relaxed); }

    /// Waits until Execute has returned. Never call it from the thread itself.
    void WaitFor() {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return finished_; });
    }
    bool Finished() const {
        std::lock_guard lock(mutex_);
        return finished_;
    }

    /// Why a thread without worker data (the small-files copier) stopped: written by the thread before
    /// it sends its stop message, read by the panel while it handles that message. Code 0 when the
    /// stop had no system error behind it.
    const platform::Error& StopError() const { return stopError_; }
    void SetStopError(platform::Error error) { stopError_ = std::move(error); }

    /// Warnings of a thread without worker data, as TThreadData::TakeWarnings; any thread may take them.
    void NoteWarning(std::string line) {
        std::lock_guard lock(mutex_);
        warnings_.push_back(std::move(line));
    }
    std::vector<std::string> TakeWarnings() {
        std::lock_guard lock(mutex_);
        return std::exchange(warnings_, {});
    }

protected:
    virtual void Execute() = 0;

private:
    std::atomic<bool> terminated_{false};
    mutable std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    platform::Error stopError_;
    std::vector<std::string> warnings_;
};

} // namespace tolva
