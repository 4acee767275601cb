#pragma once

// The threads of the copiers: each holds its task's worker data for as long as it runs, starts at
// once when created and frees itself when it ends.

#include <memory>

#include "engine/copiers/WorkerThread.h"

namespace tolva {

template <class TSelf, class TData> class TCopierThread : public TWorkerThread {
public:
    /// Creates the thread and starts it.
    static std::shared_ptr<TSelf> Create(std::shared_ptr<TData> data) {
        auto thread = std::make_shared<TSelf>(std::move(data));
        thread->Start();
        return thread;
    }

    explicit TCopierThread(std::shared_ptr<TData> data) : data_(std::move(data)) {}

protected:
    std::shared_ptr<TData> data_;
};

} // namespace tolva
