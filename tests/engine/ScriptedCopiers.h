/*
 * Lets tests drive the controller logic with threads and counters they control. The factory
 * creates the shared data first, then starts workers that run the test's scripts, and keeps
 * pointers to the latest of each for inspection. Scripts talk to the panel through the PanelWnd
 * carried in their copy of the task, while the test thread handles those messages with PumpUntil
 * or injects its own with Deliver. Scripts and allocation settings must be in place before the
 * panel asks the factory for data or threads, since they are read at that moment.
 */
#pragma once

// Stand-in copiers for the panel logic's tests: real worker threads that run a script of the test's
// choosing instead of moving bytes, over worker data whose counters and errors the test sets. Each
// keeps a record of what the panel did to it.

#include "engine/copiers/WorkerThread.h"
#include "engine/progress/ControllerLogic.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace testsupport {

class ScriptedData : public tolva::TThreadData {
public:
    explicit ScriptedData(const tolva::TFileCopyTask& task) : task_(task) {}

    void GetTask(tolva::TFileCopyTask& task) const override { task = task_; }
    void SetTask(const tolva::TFileCopyTask& task) override { task_ = task; }
    bool IsAllocated() const override { return allocated; }
    int64_t GetReadCount() const override { return reads; }
    int64_t GetWriteCount() const override { return writes; }
    int32_t GetBlocksRead() const override { return blocksRead; }
    int32_t GetBlocksWritten() const override { return blocksWritten; }
    // Reading clears the error, so each stored code is handed out once; a later call gets 0 until
    // another is set.
    int32_t TakeLastError() override { return lastError.exchange(0); }
    void FreeBlocks() override {
        ++freed;
        // The callback is empty when the data was built without the factory, and calling an empty
        // std::function would throw. The flag is never reset, so one early release stays visible
        // to the end of the test.
        if (workersRunning && workersRunning())
            freedWhileRunning = true;
    }
    void ReleaseReader() override { ++readerReleases; }
    void ReleaseWriter() override { ++writerReleases; }
    std::string TakeErrorText() override {
        std::lock_guard lock(mutex_);
        // Swaps in an empty string under the lock, so a text set by another thread is taken whole
        // and only once.
        return std::exchange(errorText, {});
    }
    void SetErrorText(std::string text) {
        std::lock_guard lock(mutex_);
        errorText = std::move(text);
    }
    std::string TakeFailureLine() override {
        std::lock_guard lock(mutex_);
        return std::exchange(failureLine, {});
    }
    void SetFailureLine(std::string line) {
        std::lock_guard lock(mutex_);
        failureLine = std::move(line);
    }

    bool allocated = true;
    // Atomic because scripts can change these on their own threads while the panel reads them.
    std::atomic<int64_t> reads{0}, writes{0};
    std::atomic<int32_t> blocksRead{0}, blocksWritten{0};
    std::atomic<int32_t> lastError{0};
    std::atomic<int> freed{0}, readerReleases{0}, writerReleases{0};
    std::atomic<bool> freedWhileRunning{false};
    std::function<bool()> workersRunning;

private:
    tolva::TFileCopyTask task_;
    std::mutex mutex_;
    std::string errorText;
    std::string failureLine;
};

class ScriptedWorker : public tolva::TWorkerThread {
public:
    using Script = std::function<void(ScriptedWorker&)>;
    ScriptedWorker(tolva::TFileCopyTask task, Script script)
        : task(std::move(task)), script_(std::move(script)) {}

    /// Idles until the panel asks the thread to stop.
    void WaitTerminated() const {
        // Polls once a millisecond, so a stop request is noticed shortly after it is made, not
        // instantly.
        while (!Terminated())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void Post(uint32_t msg, uint32_t w, uint32_t l) { task.PanelWnd->Post({msg, w, l}); }
    void Send(uint32_t msg, uint32_t w, uint32_t l) { task.PanelWnd->Send({msg, w, l}); }

    tolva::TFileCopyTask task;

protected:
    void Execute() override {
        // The thread's work ends when the script returns; a script that should stay alive has to
        // wait, for example with WaitTerminated.
        if (script_)
            script_(*this);
    }

private:
    Script script_;
};

class ScriptedCopiers : public tolva::TCopierFactory {
public:
    /// Scripts of the four kinds of thread; a thread without one idles until told to stop.
    ScriptedWorker::Script reader, writer, smallFiles, flusher;
    bool allocate = true;
    std::string allocReason = "Pointer not assigned";

    // Holds the most recent data only; the next CreateThreadData call replaces it, so a test that
    // compares two runs must keep its own pointer.
    std::shared_ptr<ScriptedData> data;
    std::shared_ptr<ScriptedWorker> readerThread, writerThread, smallThread, flusherThread;
    // Counts reader and writer started together as one, and a small-files copier as one more.
    int copierStarts = 0;
    int flusherStarts = 0;

    std::shared_ptr<tolva::TThreadData> CreateThreadData(const tolva::TFileCopyTask& task) override {
        data = std::make_shared<ScriptedData>(task);
        data->allocated = allocate;
        if (!allocate)
            data->SetErrorText(allocReason);
        // Captures the factory itself, which must therefore outlive any FreeBlocks call on this
        // data. The thread pointers are looked up at call time, so workers started after the data
        // was created are included; small-files and flusher threads are not considered.
        data->workersRunning = [this] {
            return (readerThread && !readerThread->Finished()) || (writerThread && !writerThread->Finished());
        };
        return data;
    }
    tolva::TCopierThreads StartCopier(const tolva::TFileCopyTask& task,
                                      const std::shared_ptr<tolva::TThreadData>&) override {
        ++copierStarts;
        readerThread = Run(task, reader);
        // Mode 0 starts no writer, so the reader's script has to play the whole copy.
        if (task.Profile.Mode != 0)
            writerThread = Run(task, writer);
        return {readerThread, writerThread};
    }
    std::shared_ptr<tolva::TWorkerThread> StartSmallFilesCopier(const tolva::TFileCopyTask& task) override {
        ++copierStarts;
        smallThread = Run(task, smallFiles);
        return smallThread;
    }
    std::shared_ptr<tolva::TWorkerThread> StartFlusher(const tolva::TFileCopyTask& task) override {
        ++flusherStarts;
        flusherThread = Run(task, flusher);
        return flusherThread;
    }

private:
    static std::shared_ptr<ScriptedWorker> Run(const tolva::TFileCopyTask& task,
                                               const ScriptedWorker::Script& s) {
        // An empty script would let the thread finish at once, so a waiting one takes its place.
        auto w = std::make_shared<ScriptedWorker>(
            task, s ? s : ScriptedWorker::Script([](ScriptedWorker& self) { self.WaitTerminated(); }));
        // The script may begin before the caller has stored the returned pointer, so it should
        // reach its worker through its argument, not through the factory's members.
        w->Start();
        return w;
    }
};

/// A task of files of these sizes, with the profile's other fields at their defaults.
inline tolva::TFileCopyTask MakeTask(std::initializer_list<int64_t> sizes, int32_t mode = 1,
                                     bool flush = false) {
    tolva::TFileCopyTask t;
    int i = 0;
    for (int64_t s : sizes) {
        // Sizes {10, 20} give /src/f0 and /src/f1 with a TotalSize of 30. The paths are only
        // names; no files are created.
        t.FileList.push_back({"/src/f" + std::to_string(i), "/dst/f" + std::to_string(i), s, 0, 0, 0});
        t.TotalSize += s;
        ++i;
    }
    t.Profile.Mode = mode;
    t.Profile.Flush = flush;
    t.Profile.BlockCount = mode == 0 ? 1 : 4;
    t.Profile.BlockSize = 1 << 20;
    t.SourceRoot = "/src";
    t.DestRoot = "/dst";
    return t;
}

/// Handles queued messages until pred holds; false after timeoutMs without it.
inline bool PumpUntil(tolva::TControllerLogic& logic, const std::function<bool()>& pred,
                      int timeoutMs = 5000) {
    // A steady clock keeps the timeout unaffected by changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The condition is tested before anything is dispatched, so one that already holds leaves the
    // queue untouched. The deadline is checked only between rounds, so a slow handler can overrun
    // it.
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        logic.PanelWnd()->WaitForMessage(10);
        logic.PanelWnd()->Dispatch();
    }
    return true;
}

/// Hands one message to the panel as its worker would, and lets the panel handle it.
inline void Deliver(tolva::TControllerLogic& logic, uint32_t msg, uint32_t w = 0, uint32_t l = 0) {
    // Posting and dispatching on the calling thread lets a test check the panel's reaction without
    // a running worker.
    logic.PanelWnd()->Post({msg, w, l});
    logic.PanelWnd()->Dispatch();
}

} // namespace testsupport
