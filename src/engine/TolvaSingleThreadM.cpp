/*
 * Runs a whole copy on one thread with one buffer, alternating between filling it and emptying it.
 * TSingleThreadData owns the buffer, the counters and the error state that others can ask for,
 * while SingleThreadRun holds what lasts for one run: handles, journal and pieces. ReadPhase
 * appends pieces in file order and WritePhase consumes them in that order, so at most one source
 * and one destination are open at a time. Either phase calls Stop on failure and returns false,
 * which ends the run; otherwise rounds go on until the last file is finished.
 */
#include "engine/TolvaSingleThreadM.h"

#include <string>
#include <vector>

#include "engine/CopierIO.h"
#include "engine/WorkerMessages.h"

namespace tolva {

// On failure the object still exists, but without a buffer: IsAllocated gives false and
// TakeErrorText the reason, so ask before starting a thread on it. With 512-byte sectors a size of
// 4096 passes, while 256 and 1000 are refused.
TSingleThreadData::TSingleThreadData(const TFileCopyTask& task) : task_(task) {
    const int32_t size = task_.Profile.BlockSize;
    if (size < copier::SectorSize() || size % copier::SectorSize() != 0) {
        // Every read and write moves whole sectors; a buffer that holds none would never fill.
        errorText_ = "Buffer size unusable: " + std::to_string(size);
        return;
    }
    void* p = nullptr;
    allocated_ = AllocBlock(p, task_.Profile.BlockSize, errorText_);
    buffer_ = static_cast<char*>(p);
}

TSingleThreadData::~TSingleThreadData() {
    FreeBlocks();
}

void TSingleThreadData::GetTask(TFileCopyTask& task) const {
    task = task_;
}
void TSingleThreadData::SetTask(const TFileCopyTask& task) {
    task_ = task;
}
bool TSingleThreadData::IsAllocated() const {
    return allocated_;
}
int64_t TSingleThreadData::GetReadCount() const {
    return ReadCount.load();
}
int64_t TSingleThreadData::GetWriteCount() const {
    return WriteCount.load();
}
// There is just one buffer here, so the number of reads stands in for the number of blocks. A
// round that takes in three small files adds three, not one.
int32_t TSingleThreadData::GetBlocksRead() const {
    return static_cast<int32_t>(ReadCount.load());
}
int32_t TSingleThreadData::GetBlocksWritten() const {
    return static_cast<int32_t>(WriteCount.load());
}
// Fetches and clears in one atomic step, so an error is handed out once and a second call gives 0.
int32_t TSingleThreadData::TakeLastError() {
    return LastError.exchange(0);
}

// Can be called repeatedly, as the destructor does after an earlier release, because the pointer
// is cleared. The size comes from task_, so a task given to SetTask must keep the BlockSize the
// buffer was obtained with. The thread must no longer be using the buffer.
void TSingleThreadData::FreeBlocks() {
    if (buffer_ != nullptr) {
        FreeBlock(buffer_, task_.Profile.BlockSize);
        buffer_ = nullptr;
    }
}

std::string TSingleThreadData::TakeErrorText() {
    std::string text;
    text.swap(errorText_);
    return text;
}

// The thread shares ownership of the data, so the buffer outlives the caller's own pointer while
// the thread object exists.
std::shared_ptr<TSingleThreadM> TSingleThreadM::Create(std::shared_ptr<TSingleThreadData> data) {
    auto thread = std::make_shared<TSingleThreadM>(std::move(data));
    thread->Start();
    return thread;
}

namespace {

/// One run of the copier: its journal, the pieces of the current round, the open files.
class SingleThreadRun {
public:
    // Keeps references into the data's own task copy, and FileList is dereferenced here, so it
    // must not be null.
    SingleThreadRun(TSingleThreadM& thread, TSingleThreadData& data)
        : thread_(thread), data_(data), task_(data.Task()), files_(*task_.FileList), port_(task_.PanelWnd),
          blockSize_(task_.Profile.BlockSize) {}

    void Execute();

private:
    bool OpenNextSource();
    bool ReadPhase();
    bool WritePhase();
    void Stop(uint32_t errorNumber);
    void Post(uint32_t msg, uint32_t wParam, uint32_t lParam) { copier::PostTo(port_, msg, wParam, lParam); }

    TSingleThreadM& thread_;
    TSingleThreadData& data_;
    const TFileCopyTask& task_;
    TFileListRecords& files_;
    TPanelWnd port_;
    const int64_t blockSize_;

    // Byte totals for each file, kept over all rounds, unlike pieces_ and filled_, which start
    // afresh in each one.
    TJournal journal_;
    TBlockInfo pieces_;
    int source_ = -1;
    bool sourceHasPiece_ = false; // the current source's data has begun in some piece
    platform::FileHandle sourceHandle_ = platform::kInvalidFile;
    int destFile_ = -1; // file whose destination is open: created here, not finished
    platform::FileHandle destHandle_ = platform::kInvalidFile;
    // Bytes of the buffer in use this round, padding included.
    int64_t filled_ = 0;
    // Set by WritePhase once the last file is finished; it ends the loop in Execute.
    bool lastFinished_ = false;
};

// Moves on to the next file and must not be called beyond the last one, as the index is not
// checked here. The file time is stored now because the source may be closed before WritePhase
// needs it.
bool SingleThreadRun::OpenNextSource() {
    if (sourceHandle_ != platform::kInvalidFile)
        platform::CloseFile(sourceHandle_);
    ++source_;
    sourceHasPiece_ = false;
    auto& file = files_[source_];
    sourceHandle_ = OpenSourceFile(file.Source, task_.Profile.ReadFlags);
    if (sourceHandle_ == platform::kInvalidFile) {
        data_.LastError = platform::LastSystemError();
        return false;
    }
    file.LastWrite = platform::GetLastWriteTime(sourceHandle_);
    return true;
}

void SingleThreadRun::Stop(uint32_t errorNumber) {
    if (sourceHandle_ != platform::kInvalidFile)
        platform::CloseFile(sourceHandle_);
    sourceHandle_ = platform::kInvalidFile;
    // Only a destination this task created and has not finished is removed. A file that merely
    // exists under the name of a destination not yet begun was there before the copy and stays.
    if (destHandle_ != platform::kInvalidFile)
        copier::DiscardDestination(destHandle_, files_[destFile_].Dest);
    destHandle_ = platform::kInvalidFile;
    copier::SendTo(port_, TM_WORKER_STOPPED, errorNumber, 0);
}

// Fills the buffer. False when the thread has stopped.
bool SingleThreadRun::ReadPhase() {
    const int64_t sector = copier::SectorSize();
    const int last = static_cast<int>(files_.size()) - 1;
    for (;;) {
        if (blockSize_ - filled_ < sector)
            return true; // the buffer is full
        // The flag keeps an empty file from being passed over: its ReadBytes equals its Size
        // before anything was done, yet it needs a piece for its destination to be created.
        if (sourceHasPiece_ && journal_[source_].ReadBytes == files_[source_].Size) {
            if (source_ == last) {
                platform::CloseFile(sourceHandle_);
                sourceHandle_ = platform::kInvalidFile;
                return true;
            }
            if (!OpenNextSource()) {
                Stop(weOpenRead);
                return false;
            }
        }
        if (!sourceHasPiece_ || pieces_.empty()) {
            // A new file's first piece, or the first piece of a round for a file that goes on.
            const int64_t offset = pieces_.empty() ? 0 : pieces_.back().Offset + pieces_.back().Length;
            pieces_.push_back({source_, static_cast<int32_t>(offset), 0});
            sourceHasPiece_ = true;
        }
        auto& piece = pieces_.back();
        auto& file = files_[source_];
        auto& entry = journal_[source_];
        const int64_t want = blockSize_ - filled_;
        int error = 0;
        const int64_t got = copier::ReadSourceData(sourceHandle_, data_.Buffer() + piece.Offset, want,
                                                   file.Size - entry.ReadBytes, error);
        if (thread_.Terminated()) {
            Stop(weTerminated);
            return false;
        }
        ++data_.ReadCount;
        if (got < 0) {
            data_.LastError = error;
            Stop(weRead);
            return false;
        }
        entry.ReadBytes += got;
        // Example with a 4096-byte buffer whose first 1024 bytes are taken, and a 10,000-byte file
        // with 240 bytes of padding: this round reads 3072 and leaves here, the next reads 4096,
        // and the third gets the last 2832. That final piece is 3072 long, and 1024 bytes remain
        // for another file.
        if (got == want && entry.ReadBytes < file.Size) {
            piece.Length = static_cast<int32_t>(got);
            filled_ += got;
            return true; // the file goes on in the next round
        }
        piece.Length = static_cast<int32_t>(got + file.SectorPadding);
        filled_ += piece.Length;
    }
}

// Writes the round's pieces. False when the thread has stopped.
bool SingleThreadRun::WritePhase() {
    const int last = static_cast<int>(files_.size()) - 1;
    for (const auto& piece : pieces_) {
        const int index = piece.FileIndex;
        auto& file = files_[index];
        auto& entry = journal_[index];
        // A handle still open from the last round belongs to this piece's file, since a file's
        // pieces follow one another and its destination is finished before the next file's piece
        // comes up.
        if (destHandle_ == platform::kInvalidFile) {
            const int64_t preSize = task_.Profile.FileSizeOnCreate == 1 ? file.Size + file.SectorPadding : 0;
            destHandle_ = CreateDestFile(file.Dest, task_.Profile.WriteFlags, preSize);
            if (destHandle_ == platform::kInvalidFile) {
                Stop(weCreateWrite);
                return false;
            }
            destFile_ = index;
        }
        const int64_t written =
            copier::WriteDestData(destHandle_, data_.Buffer() + piece.Offset, piece.Length);
        // Asked before the count is checked, so a write that was cut short by a stop is reported
        // as weTerminated and not as a write error.
        if (thread_.Terminated()) {
            Stop(weTerminated);
            return false;
        }
        if (written != piece.Length) {
            data_.LastError = copier::WriteErrorCode(written);
            Stop(weWriteCount);
            return false;
        }
        ++data_.WriteCount;
        entry.WrittenBytes += written;
        const auto m = BytesWrittenMessage(entry.WrittenBytes);
        Post(m.Msg, m.WParam, m.LParam);
        // The total includes padding: the example file reaches 10,240 against a Size of 10,000.
        // FinishFile is given the unpadded Size.
        if (entry.WrittenBytes >= file.Size) {
            FinishFile(destHandle_, file.Dest, file.LastWrite, file.Size);
            // Must be cleared at once, or a later Stop would discard a file that is already
            // complete.
            destHandle_ = platform::kInvalidFile;
            destFile_ = -1;
            Post(TM_FILE_DONE, static_cast<uint32_t>(task_.TaskId), static_cast<uint32_t>(index));
            if (index == last)
                lastFinished_ = true;
        }
    }
    return true;
}

// An empty list ends the run without a message. The first source is opened here because ReadPhase
// opens another only after the current file is read to its end.
void SingleThreadRun::Execute() {
    if (files_.empty())
        return;
    journal_.assign(files_.size(), TJournalEntry{});
    if (!OpenNextSource()) {
        Stop(weOpenRead);
        return;
    }
    data_.ReadCount = 0;
    data_.WriteCount = 0;
    while (!lastFinished_) {
        filled_ = 0;
        pieces_.clear();
        // State 0 marks the read phase and 1 the write phase.
        Post(TM_THREAD_STATE, ThreadWord(task_.TaskId, false), 0);
        if (!ReadPhase())
            return;
        Post(TM_THREAD_STATE, ThreadWord(task_.TaskId, false), 1);
        if (!WritePhase())
            return;
    }
    // The last file's data can end exactly at the end of the buffer, leaving its source open.
    if (sourceHandle_ != platform::kInvalidFile)
        platform::CloseFile(sourceHandle_);
}

} // namespace

void TSingleThreadM::Execute() {
    SingleThreadRun run(*this, *data_);
    run.Execute();
}

} // namespace tolva
