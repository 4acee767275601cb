#include "engine/copiers/CopierFactory.h"

#include "engine/copiers/BlockCopier.h"
#include "engine/copiers/PackedBlockCopier.h"
#include "engine/copiers/SingleThreadCopier.h"
#include "engine/copiers/SmallFilesCopier.h"

namespace tolva {

namespace {

bool UsesM2(const TFileCopyTask& task) {
    return task.Profile.Mode == 1 && task.Profile.UseM2 == 1;
}

class TEngineCopiers : public TCopierFactory {
public:
    std::shared_ptr<TThreadData> CreateThreadData(const TFileCopyTask& task) override {
        if (task.Profile.Mode == 0)
            return std::make_shared<TSingleThreadData>(task);
        if (UsesM2(task))
            return std::make_shared<TBatchFileCopyDataM2>(task);
        return std::make_shared<TBatchFileCopyData>(task);
    }

    TCopierThreads StartCopier(const TFileCopyTask& task, const std::shared_ptr<TThreadData>& data) override {
        TCopierThreads threads;
        if (task.Profile.Mode == 0) {
            threads.Reader = TSingleThreadM::Create(std::static_pointer_cast<TSingleThreadData>(data));
        } else if (UsesM2(task)) {
            auto ring = std::static_pointer_cast<TBatchFileCopyDataM2>(data);
            threads.Reader = TReadThreadM2::Create(ring);
            threads.Writer = TWriteThreadM2::Create(ring);
        } else {
            auto ring = std::static_pointer_cast<TBatchFileCopyData>(data);
            threads.Reader = TReadThread::Create(ring);
            threads.Writer = TWriteThread::Create(ring);
        }
        return threads;
    }

    std::shared_ptr<TWorkerThread> StartSmallFilesCopier(const TFileCopyTask& task) override {
        return TSmallFilesCopier::Create(false, task);
    }

    std::shared_ptr<TWorkerThread> StartFlusher(const TFileCopyTask& task) override {
        return TFlusher::Create(false, task);
    }
};

// The factory holds nothing: one for the whole program.
TEngineCopiers engineCopiers;

} // namespace

TCopierFactory& EngineCopiers() {
    return engineCopiers;
}

} // namespace tolva
