/*
 * Runs the reading and the writing loop of the block copier, which meet only in the shared data
 * object that both threads co-own. The reader walks the file list, stores each source's write time
 * there and fills blocks; the writer walks the same list on its own, telling where a file ends by
 * counting bytes against its padded size. Both wait on a block's event, check for termination and
 * only then touch the block. A failure ends the loop with a stop message whose last argument is 0
 * from the reader and 1 from the writer.
 */
#include "engine/TolvaMultiThreadM.h"

#include "engine/CopierIO.h"
#include "engine/WorkerMessages.h"

namespace tolva {

using copier::NowMs;
using copier::PostTo;
using copier::SendTo;

std::shared_ptr<TReadThread> TReadThread::Create(std::shared_ptr<TBatchFileCopyData> data) {
    auto thread = std::make_shared<TReadThread>(std::move(data));
    thread->Start();
    return thread;
}

std::shared_ptr<TWriteThread> TWriteThread::Create(std::shared_ptr<TBatchFileCopyData> data) {
    auto thread = std::make_shared<TWriteThread>(std::move(data));
    thread->Start();
    return thread;
}

void TReadThread::Execute() {
    TBatchFileCopyData& data = *data_;
    const TFileCopyTask& task = data.Task();
    auto& files = *task.FileList;
    const TPanelWnd port = task.PanelWnd;
    const uint32_t word = ThreadWord(task.TaskId, false);
    const int last = static_cast<int>(files.size()) - 1;
    const int64_t blockSize = task.Profile.BlockSize;
    if (last < 0)
        return;

    int blockIndex = 0;
    int fileIndex = -1;
    int64_t readBytes = 0;
    platform::FileHandle source = platform::kInvalidFile;

    auto closeSource = [&] {
        if (source != platform::kInvalidFile)
            platform::CloseFile(source);
        source = platform::kInvalidFile;
    };
    auto openNextSource = [&] {
        closeSource();
        readBytes = 0;
        ++fileIndex;
        source = OpenSourceFile(files[fileIndex].Source, task.Profile.ReadFlags);
        if (source == platform::kInvalidFile) {
            data.LastError = platform::LastSystemError();
            return false;
        }
        // Stored before the file's first block is handed over, because the writer reads it when it
        // finishes the destination.
        files[fileIndex].LastWrite = platform::GetLastWriteTime(source);
        return true;
    };
    // Callers set LastError first, so it is in place when the panel handles this message.
    auto stop = [&](uint32_t errorNumber) {
        closeSource();
        SendTo(port, TM_WORKER_STOPPED, errorNumber, 0);
    };

    if (!openNextSource())
        return stop(weOpenRead);
    for (;;) {
        TBlockM& block = data.Block(blockIndex);
        PostTo(port, TM_THREAD_STATE, word, 0);
        block.FreeEvent.Wait();
        // ReleaseReader sets the free events just to wake this thread, so waking does not prove
        // that the block is free.
        if (Terminated())
            return stop(weTerminated);
        block.FreeEvent.Reset();
        PostTo(port, TM_THREAD_STATE, word, 1);

        const auto& file = files[fileIndex];
        int error = 0;
        const int64_t got =
            copier::ReadSourceData(source, block.Memory, blockSize, file.Size - readBytes, error);
        if (got < 0) {
            data.LastError = error;
            return stop(weRead);
        }
        ++data.ReadCount;
        if (Terminated())
            return stop(weTerminated);
        block.DataSize = got;
        // A short block ends its file and carries the padding. With 1024-byte blocks, Size 2500
        // and padding 60, the blocks hold 1024, 1024 and 452 bytes, the last with Tail 60, which
        // makes 2560 written.
        block.Tail = got < blockSize ? static_cast<int32_t>(file.SectorPadding) : 0;
        readBytes += got;
        // DataSize and Tail must be set by now, since the writer may take the block at once.
        block.FilledEvent.Set();

        // An empty file also passes through here after one block with DataSize 0, which lets the
        // writer create it.
        if (readBytes == file.Size) {
            if (fileIndex == last) {
                closeSource();
                PostTo(port, TM_THREAD_STATE, word, 0);
                SendTo(port, TM_READER_DONE, 0, 0);
                return;
            }
            if (!openNextSource())
                return stop(weOpenRead);
        }
        blockIndex = (blockIndex + 1) % data.BlockCount();
    }
}

void TWriteThread::Execute() {
    TBatchFileCopyData& data = *data_;
    const TFileCopyTask& task = data.Task();
    auto& files = *task.FileList;
    const TPanelWnd port = task.PanelWnd;
    const uint32_t word = ThreadWord(task.TaskId, true);
    const int last = static_cast<int>(files.size()) - 1;
    if (last < 0)
        return;

    int64_t lastReport = NowMs();
    int blockIndex = 0;
    int fileIndex = -1;
    platform::FileHandle dest = platform::kInvalidFile; // open = created here and not finished
    int64_t written = 0;
    int64_t toReach = 0;

    // Only the unfinished destination is discarded; files finished earlier stay, as dest is
    // invalid between files.
    auto abort = [&](uint32_t errorNumber) {
        if (dest != platform::kInvalidFile)
            copier::DiscardDestination(dest, files[fileIndex].Dest);
        dest = platform::kInvalidFile;
        SendTo(port, TM_WORKER_STOPPED, errorNumber, 1);
    };

    for (;;) {
        TBlockM& block = data.Block(blockIndex);
        PostTo(port, TM_THREAD_STATE, word, 0);
        block.FilledEvent.Wait();
        if (Terminated())
            return abort(weTerminated);
        block.FilledEvent.Reset();
        PostTo(port, TM_THREAD_STATE, word, 1);

        if (dest == platform::kInvalidFile) {
            // This block begins the next file.
            ++fileIndex;
            const auto& file = files[fileIndex];
            toReach = file.Size + file.SectorPadding;
            written = 0;
            dest = CreateDestFile(file.Dest, task.Profile.WriteFlags,
                                  task.Profile.FileSizeOnCreate == 1 ? toReach : 0);
            if (dest == platform::kInvalidFile)
                return abort(weCreateWrite);
        }
        const int64_t count = block.DataSize + block.Tail;
        const int64_t done = copier::WriteDestData(dest, block.Memory, count);
        // Checked before the count, so a write cut short during termination is reported as
        // terminated and not as a write error.
        if (Terminated())
            return abort(weTerminated);
        if (done != count) {
            data.SetErrorText(std::to_string(done) + ", " + std::to_string(blockIndex) + ", " +
                              std::to_string(block.Tail));
            return abort(weWriteCount);
        }
        ++data.WriteCount;
        block.Tail = 0;
        written += done;

        const int64_t now = NowMs();
        // Progress goes out at most once in 500 ms and counts the current file alone, padding
        // included.
        if (now - lastReport > 500) {
            const auto m = BytesWrittenMessage(written);
            PostTo(port, m.Msg, m.WParam, m.LParam);
            lastReport = now;
        }
        if (written >= toReach) {
            const auto& file = files[fileIndex];
            FinishFile(dest, file.Dest, file.LastWrite, file.Size);
            // Marks the file as finished: the next block starts a new one, and a later abort
            // cannot delete this one.
            dest = platform::kInvalidFile;
            PostTo(port, TM_FILE_DONE, static_cast<uint32_t>(task.TaskId), static_cast<uint32_t>(fileIndex));
            // The last block is not handed back, because the reader has left its loop after
            // filling it.
            if (fileIndex == last)
                return;
        }
        block.FreeEvent.Set();
        blockIndex = (blockIndex + 1) % data.BlockCount();
    }
}

} // namespace tolva
