#pragma once

// Runs one copier's threads the way a progress panel does, without one: a message port whose handler
// records every message and, for the stop messages that workers send and wait for, plays the panel's
// part of the cancel protocol (tell the other thread to terminate and wake it). The test thread drains
// the port until the task has ended.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/copiers/CopierFactory.h"
#include "engine/copiers/SmallFilesCopier.h"
#include "engine/copiers/WorkerThread.h"
#include "engine/planning/AutoPlan.h"
#include "engine/progress/WorkerMessages.h"
#include "engine/tasks/CopyTask.h"

namespace coptest {

enum class Kind { Single, M, M2, Small };

inline const char* KindName(Kind k) {
    switch (k) {
    case Kind::Single:
        return "Single";
    case Kind::M:
        return "M";
    case Kind::M2:
        return "M2";
    case Kind::Small:
        return "Small";
    }
    return "?";
}

/// How a task's files are read and written: as the classic plan gives every block task (past the
/// system cache, files padded to sectors), or as the default plan gives files below its direct-I/O
/// size (through the cache, unpadded, written behind, the file system flushed at the end).
enum class Plan { Classic, Auto };

/// A suffix for test names: nothing for the classic plan.
inline std::string PlanSuffix(Plan p) {
    return p == Plan::Classic ? "" : "_auto";
}

inline bool TwoThreads(Kind k) {
    return k == Kind::M || k == Kind::M2;
}

/// A task over the given pairs, profiled for the kind, with sector as its ctSupposedSectorSize; paddings
/// follow it.
inline tolva::TFileCopyTask MakeTask(Kind kind, const std::vector<std::pair<std::string, std::string>>& pairs,
                                     const std::vector<int64_t>& sizes, int32_t blockSize, int32_t blockCount,
                                     int32_t fileSizeOnCreate, int32_t sector = 4096,
                                     Plan plan = Plan::Classic) {
    tolva::TFileCopyTask task;
    task.Settings.ctSupposedSectorSize = sector;
    for (size_t i = 0; i < pairs.size(); ++i) {
        tolva::TFileListRecord r;
        r.Source = pairs[i].first;
        r.Dest = pairs[i].second;
        r.Size = sizes[i];
        r.SectorPadding = r.Size % sector == 0 ? 0 : sector - r.Size % sector;
        r.ClusterPadding = r.SectorPadding;
        task.TotalSize += r.Size;
        task.FileList.push_back(r);
    }
    task.TaskId = 7;
    task.SmallFiles = kind == Kind::Small;
    task.Profile.Mode = TwoThreads(kind) ? 1 : 0;
    task.Profile.UseM2 = kind == Kind::M2 ? 1 : 0;
    task.Profile.BlockSize = kind == Kind::Small ? 0 : blockSize;
    task.Profile.BlockCount = kind == Kind::Small ? 0 : (kind == Kind::Single ? 1 : blockCount);
    task.Profile.Flush = kind == Kind::Small;
    task.Profile.FileSizeOnCreate = fileSizeOnCreate;
    task.Profile.ReadFlags = tolva::kFileFlagNoBuffering | tolva::kFileAttributeNormal;
    task.Profile.WriteFlags = tolva::kFileFlagNoBuffering | tolva::kFileAttributeNormal;
    if (plan == Plan::Auto && kind != Kind::Small) {
        tolva::UseSystemCache(task, sector);
        task.Profile.SyncAtEnd = true;
    }
    return task;
}

struct Stop {
    uint32_t Error;
    uint32_t LParam;
};

/// One copier run with a recording stand-in for its panel.
class CopierRun {
public:
    CopierRun(Kind kind, tolva::TFileCopyTask task) : kind_(kind), task_(std::move(task)) {
        port_ = std::make_shared<tolva::TMessagePort>([this](const tolva::TWorkerMessage& m) { Handle(m); });
        task_.PanelWnd = port_;
    }
    ~CopierRun() {
        // Never leave a thread running into a destroyed test: stop, wake and wait.
        for (auto& t : {reader_, writer_})
            if (t)
                t->Terminate();
        if (data_) {
            data_->ReleaseReader();
            data_->ReleaseWriter();
        }
        port_->Close();
        for (auto& t : {reader_, writer_})
            if (t)
                t->WaitFor();
    }

    /// Creates the worker data and starts the threads. False when the data got no memory.
    bool Start(bool terminateAtOnce = false) {
        auto& factory = tolva::EngineCopiers();
        if (kind_ == Kind::Small) {
            if (terminateAtOnce) {
                auto copier = tolva::TSmallFilesCopier::Create(true, task_);
                copier->Terminate();
                copier->Start();
                reader_ = copier;
            } else {
                reader_ = factory.StartSmallFilesCopier(task_);
            }
            return true;
        }
        data_ = factory.CreateThreadData(task_);
        if (!data_->IsAllocated())
            return false;
        auto threads = factory.StartCopier(task_, data_);
        reader_ = threads.Reader;
        writer_ = threads.Writer;
        return true;
    }

    /// What the panel's button does while the task runs.
    void Cancel() {
        if (reader_ && !readerDone_)
            reader_->Terminate();
        if (writer_ && !writerDone_)
            writer_->Terminate();
    }

    /// Drains the port until the task has ended; idle runs between waits (for a test that watches the
    /// file system). False on time-out.
    bool RunToEnd(const std::function<void()>& idle = {}, int timeoutMs = 30000) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!ended_) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            port_->WaitForMessage(10);
            port_->Dispatch();
            if (idle && !ended_)
                idle();
        }
        // A reader may still be on its way out through a sent message (its end after the writer's last
        // file): keep handling messages until every thread has returned.
        for (;;) {
            bool running = false;
            for (auto& t : {reader_, writer_})
                running = running || (t && !t->Finished());
            if (!running)
                break;
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            port_->WaitForMessage(10);
            port_->Dispatch();
        }
        port_->Dispatch();
        return true;
    }

    std::function<void(const tolva::TWorkerMessage&)> OnMessage;

    const std::vector<tolva::TWorkerMessage>& Messages() const { return messages_; }
    const std::vector<Stop>& Stops() const { return stops_; }
    const std::vector<uint32_t>& FilesDone() const { return filesDone_; }
    int32_t LastError() const { return lastError_; }
    /// Why the small-files copier stopped (it has no worker data to keep it in).
    const platform::Error& StopError() const { return reader_->StopError(); }
    /// The line naming the file and operation of the first failure.
    const std::string& FailureLine() const { return failureLine_; }
    std::string ErrorText() const { return errorText_; }
    const std::shared_ptr<tolva::TThreadData>& Data() const { return data_; }
    /// The small-files copier's thread, or a block copier's reader.
    const std::shared_ptr<tolva::TWorkerThread>& Worker() const { return reader_; }
    int Count(uint32_t msg) const {
        int n = 0;
        for (auto& m : messages_)
            n += m.Msg == msg;
        return n;
    }

private:
    void Handle(const tolva::TWorkerMessage& m) {
        using namespace tolva;
        messages_.push_back(m);
        const uint32_t last = static_cast<uint32_t>(task_.FileList->size() - 1);
        switch (m.Msg) {
        case TM_FILE_DONE:
        case TM_SMALL_FILE_DONE:
            filesDone_.push_back(m.LParam);
            if (m.LParam == last)
                End();
            break;
        case TM_READER_DONE:
            readerDone_ = true;
            // The writer stopped while the reader was finishing: nothing else will come.
            if (writerDone_)
                End();
            break;
        case TM_WORKER_STOPPED:
            stops_.push_back({m.WParam, m.LParam});
            if (data_ && m.WParam != 0 && failureLine_.empty()) {
                lastError_ = data_->TakeLastError();
                failureLine_ = data_->TakeFailureLine();
            }
            if (!TwoThreads(kind_)) {
                End();
                break;
            }
            if (m.LParam == 0) {
                readerDone_ = true;
                if (writerDone_) {
                    End();
                } else {
                    writer_->Terminate();
                    data_->ReleaseWriter();
                }
            } else {
                writerDone_ = true;
                if (readerDone_) {
                    End();
                } else {
                    reader_->Terminate();
                    data_->ReleaseReader();
                }
            }
            break;
        default:
            break;
        }
        if (OnMessage)
            OnMessage(m);
    }

    void End() {
        ended_ = true;
        if (data_) {
            errorText_ = data_->TakeErrorText();
            data_->FreeBlocks();
        }
    }

    Kind kind_;
    tolva::TFileCopyTask task_;
    tolva::TPanelWnd port_;
    std::shared_ptr<tolva::TThreadData> data_;
    std::shared_ptr<tolva::TWorkerThread> reader_;
    std::shared_ptr<tolva::TWorkerThread> writer_;
    std::vector<tolva::TWorkerMessage> messages_;
    std::vector<Stop> stops_;
    std::vector<uint32_t> filesDone_;
    int32_t lastError_ = 0;
    std::string failureLine_;
    std::string errorText_;
    bool readerDone_ = false;
    bool writerDone_ = false;
    bool ended_ = false;
};

} // namespace coptest
