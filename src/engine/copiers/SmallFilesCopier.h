#pragma once

// The small-files task's two threads. TSmallFilesCopier copies the task file by file with the
// system's ordinary, cached file copy; TFlusher then writes every destination's buffers to the
// disk, so that the task counts as done only once its data is durable.

#include <memory>

#include "engine/copiers/WorkerThread.h"
#include "engine/tasks/CopyTask.h"

namespace tolva {

/// Copies each file in order and reports it; stops at the first failure or after the file during
/// which termination was asked for (that file stays copied). The panel keeps the object for the
/// rest of its own life, so that it may still be asked to terminate after it has ended.
class TSmallFilesCopier : public TWorkerThread {
public:
    /// Creates the thread on its own copy of the task and, unless createSuspended, starts it.
    static std::shared_ptr<TSmallFilesCopier> Create(bool createSuspended, const TFileCopyTask& task);
    explicit TSmallFilesCopier(const TFileCopyTask& task) : Task(task) {}

    TFileCopyTask Task;

protected:
    void Execute() override;

private:
    // Makes the task's hard links; false, with the stop reported, when one cannot be made.
    bool MakeLinks();
};

/// Flushes each destination in order and reports it. It never looks at termination requests and
/// never reports a failure: a destination that cannot be opened is skipped and still counted.
class TFlusher : public TWorkerThread {
public:
    static std::shared_ptr<TFlusher> Create(bool createSuspended, const TFileCopyTask& task);
    explicit TFlusher(const TFileCopyTask& task) : Task(task) {}

    TFileCopyTask Task;

protected:
    void Execute() override;
};

} // namespace tolva
