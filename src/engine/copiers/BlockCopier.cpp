/*
 * Copies files through a ring of blocks, with one thread reading and one writing, each block
 * holding data of a single file. TakeBlock waits for a block's event, and setting the opposite
 * event hands the block over. Blocks do not say which file they belong to: the writer works it out
 * by counting bytes up to each file's padded size, so both threads must go through the same file
 * list in the same order. A failure on either side closes or discards that side's open file and
 * sends TM_WORKER_STOPPED.
 */
#include "engine/copiers/BlockCopier.h"

#include <algorithm>
#include <string>

#include "engine/copiers/CopierIO.h"
#include "engine/progress/WorkerMessages.h"

namespace tolva {

using copier::NowMs;
using copier::PostTo;
using copier::SendTo;
using copier::TakeBlock;

void TReadThread::Execute() {
    TBatchFileCopyData& data = *data_;
    const TFileCopyTask& task = data.Task();
    if (task.FileList->empty())
        return;
    const TPanelWnd port = task.PanelWnd;
    const uint32_t word = ThreadWord(task.TaskId, false);
    const int64_t blockSize = task.Profile.BlockSize;
    const int64_t sector = copier::SectorSize(task);

    copier::TSourceCursor source(data);
    int64_t readBytes = 0; // from the open source
    auto stop = [&](uint32_t errorNumber) {
        source.Close();
        SendTo(port, TM_WORKER_STOPPED, errorNumber, 0);
    };

    if (const auto errorNumber = source.OpenNext())
        return stop(*errorNumber);
    for (int blockIndex = 0;; blockIndex = data.NextBlock(blockIndex)) {
        TBlockM& block = data.Block(blockIndex);
        if (!TakeBlock(*this, block.FreeEvent, port, word))
            return stop(weTerminated);

        const auto& file = source.File();
        // Asking for a whole block of a file's last few bytes costs as much as a block's read past
        // the cache: the request is as long as asked, whatever the file holds.
        const int64_t remaining = file.Size - readBytes;
        const int64_t want = std::min(blockSize, copier::RoundUpToSector(remaining, sector));
        // Read gets both the rounded request and the bytes really left. With 512-byte sectors and
        // 1808 bytes left, want is 2048 while got is 1808.
        const int64_t got = source.Read(block.Memory, want, remaining);
        if (got < 0)
            return stop(weRead);
        ++data.ReadCount;
        if (Terminated())
            return stop(weTerminated);
        block.DataSize = got;
        // Only the block that ends the file carries padding. It is kept apart from DataSize so
        // that readBytes counts file data alone and can be compared with Size.
        block.Tail = got == remaining ? static_cast<int32_t>(file.SectorPadding) : 0;
        readBytes += got;
        // DataSize and Tail must be set before this, because the writer may take the block
        // immediately.
        block.FilledEvent.Set();

        if (readBytes == file.Size) {
            if (source.IsLastFile()) {
                source.Close();
                PostTo(port, TM_THREAD_STATE, word, 0);
                SendTo(port, TM_READER_DONE, 0, 0);
                return;
            }
            // The new file starts in the next block, even if this one has room left.
            readBytes = 0;
            if (const auto errorNumber = source.OpenNext())
                return stop(*errorNumber);
        }
    }
}

void TWriteThread::Execute() {
    TBatchFileCopyData& data = *data_;
    const TFileCopyTask& task = data.Task();
    const auto& files = *task.FileList;
    if (files.empty())
        return;
    const TPanelWnd port = task.PanelWnd;
    const uint32_t word = ThreadWord(task.TaskId, true);
    const int last = static_cast<int>(files.size()) - 1;

    int64_t lastReport = NowMs();
    int fileIndex = -1;
    copier::TOpenDestination dest(task);
    // Decides when a file ends. For 10,000 bytes with 240 of padding and 4096-byte blocks it goes
    // 4096, 8192, 10,240, and the last value meets toReach.
    int64_t written = 0; // into the open destination, padding included
    int64_t toReach = 0;
    auto abort = [&](uint32_t errorNumber) {
        dest.Discard();
        SendTo(port, TM_WORKER_STOPPED, errorNumber, 1);
    };

    for (int blockIndex = 0;; blockIndex = data.NextBlock(blockIndex)) {
        TBlockM& block = data.Block(blockIndex);
        if (!TakeBlock(*this, block.FilledEvent, port, word))
            return abort(weTerminated);

        // Relies on the destination no longer counting as open after Finish; otherwise the next
        // file's data would go into the previous one.
        if (!dest.IsOpen()) {
            // This block begins the next file.
            ++fileIndex;
            const auto& file = files[static_cast<size_t>(fileIndex)];
            toReach = file.Size + file.SectorPadding;
            written = 0;
            if (!dest.Create(fileIndex, data))
                return abort(weCreateWrite);
        }
        const int64_t count = block.DataSize + block.Tail;
        const int64_t done = dest.Write(block.Memory, count, data);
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
        // Progress is posted only when more than the interval has passed since the last report, so
        // small files may finish without any byte report.
        if (now - lastReport > copier::kProgressIntervalMs) {
            const auto m = BytesWrittenMessage(written);
            PostTo(port, m.Msg, m.WParam, m.LParam);
            lastReport = now;
        }
        if (written >= toReach) {
            if (const auto errorNumber = dest.Finish(data))
                return abort(*errorNumber);
            // The closing work for the whole task comes before the last TM_FILE_DONE, so a failure
            // there is reported as a stop and that message is not sent.
            if (fileIndex == last)
                if (const auto errorNumber = copier::FinishTask(data))
                    return abort(*errorNumber);
            PostTo(port, TM_FILE_DONE, static_cast<uint32_t>(task.TaskId), static_cast<uint32_t>(fileIndex));
            // The block is not freed after the last file, as the reader has already read
            // everything.
            if (fileIndex == last)
                return;
        }
        block.FreeEvent.Set();
    }
}

} // namespace tolva
