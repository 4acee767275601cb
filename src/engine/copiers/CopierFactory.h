#pragma once

// How a panel creates the worker data and starts the worker threads of its task.
//
// The panel logic knows the copiers only through this interface, so that the same logic drives the
// Qt panels and the console progress of tolva-copy, and so that its tests can stand in a scripted
// worker. EngineCopiers() gives the engine's own copiers.
//
// Contract between the panel and the workers started here:
// - Every thread reports only through the task's PanelWnd (the copy of the task it was given, or
//   the worker data's copy) and holds the worker data by shared_ptr for as long as it runs.
// - Threads start running before the Start call returns, and free themselves when they end; the
//   panel keeps the returned shared_ptrs to ask them to terminate and to wait for them.
// - After a thread's last message (the final TM_FILE_DONE of a writer or of the single-thread
//   copier, TM_READER_DONE, TM_WORKER_STOPPED) it touches no copy memory: the panel frees the
//   blocks while handling those messages.
// - A thread told to terminate ends even when its panel has gone (sends then return at once),
//   once ReleaseReader and ReleaseWriter have woken whatever it waits for.

#include <memory>

namespace tolva {

struct TFileCopyTask;
class TThreadData;
class TWorkerThread;

/// The threads of one single-thread or block copy, already running.
struct TCopierThreads {
    /// The reading thread of a block copier, or the single-thread copier itself.
    std::shared_ptr<TWorkerThread> Reader;
    /// The writing thread of a block copier; empty for the single-thread copier.
    std::shared_ptr<TWorkerThread> Writer;
};

class TCopierFactory {
public:
    virtual ~TCopierFactory() = default;

    /// Worker data for a task that is not a small-files task: TSingleThreadData for Mode 0,
    /// TBatchFileCopyDataM2 for Mode 1 with UseM2 1, TBatchFileCopyData for Mode 1 otherwise.
    /// Never empty; whether its memory was obtained is IsAllocated's answer (with the reason in
    /// TakeErrorText).
    virtual std::shared_ptr<TThreadData> CreateThreadData(const TFileCopyTask& task) = 0;

    /// Starts the copier of the task over worker data whose memory was obtained: Mode 0 the
    /// single-thread copier; Mode 1 the reading thread and then the writing thread of the copier
    /// that the data belongs to (M2 with UseM2 1).
    virtual TCopierThreads StartCopier(const TFileCopyTask& task,
                                       const std::shared_ptr<TThreadData>& data) = 0;

    /// Starts a TSmallFilesCopier on its own copy of the task.
    virtual std::shared_ptr<TWorkerThread> StartSmallFilesCopier(const TFileCopyTask& task) = 0;

    /// Starts a TFlusher on its own copy of the task. It never looks at termination requests.
    virtual std::shared_ptr<TWorkerThread> StartFlusher(const TFileCopyTask& task) = 0;
};

/// The engine's copiers.
TCopierFactory& EngineCopiers();

} // namespace tolva
