/*
 * Two threads pass a task's data through a ring of blocks. The reader takes a block by its
 * FreeEvent, fills it with pieces of files and sets FilledEvent; the writer takes it by that
 * event, writes the pieces in order and sets FreeEvent. Both start at block 0 and step with
 * NextBlock, so blocks are written in the order they were read. A failure or a termination request
 * ends a thread with TM_WORKER_STOPPED, whose last argument is 0 from the reader and 1 from the
 * writer.
 */
#include "engine/copiers/PackedBlockCopier.h"

#include <optional>
#include <string>

#include "engine/copiers/CopierPieces.h"
#include "engine/copiers/SourceFiles.h"
#include "engine/progress/WorkerMessages.h"

namespace tolva {

using copier::SendTo;
using copier::TakeBlock;

TBatchFileCopyDataM2::TBatchFileCopyDataM2(const TFileCopyTask& task)
    : TBlockRingData<TBlockM2>(task), Journal(task.FileList ? task.FileList->size() : 0) {}

void TReadThreadM2::Execute() {
    TBatchFileCopyDataM2& data = *data_;
    const TFileCopyTask& task = data.Task();
    if (task.FileList->empty())
        return;
    const TPanelWnd port = task.PanelWnd;
    const uint32_t word = ThreadWord(task.TaskId, false);

    copier::TPieceReader reader(data, data.Journal, *this, copier::TReadSize::ToFileEnd);
    auto stop = [&](uint32_t errorNumber) {
        reader.Close();
        SendTo(port, TM_WORKER_STOPPED, errorNumber, 0);
    };

    // Through the cache, the next files are read ahead while this thread reads one: many small files
    // then keep the disk busy as one large one does.
    std::optional<TSourcePrefetch> prefetch;
    // Reads past the cache would gain nothing from files pulled into it, and a single file has no
    // next one to fetch.
    if ((task.Profile.ReadFlags & kFileFlagNoBuffering) == 0 && task.FileList->size() > 1)
        prefetch.emplace(*task.FileList);
    if (const auto errorNumber = reader.OpenFirst())
        return stop(*errorNumber);
    for (int blockIndex = 0;; blockIndex = data.NextBlock(blockIndex)) {
        TBlockM2& block = data.Block(blockIndex);
        if (!TakeBlock(*this, block.FreeEvent, port, word))
            return stop(weTerminated);
        if (const auto errorNumber = reader.Fill(block.Memory, task.Profile.BlockSize, block.Pieces))
            return stop(*errorNumber);
        if (prefetch)
            prefetch->ReaderAt(reader.CurrentFile());
        const bool done = reader.AllRead();
        // Counted before the event is set: the writer can count this block only after taking it,
        // so BlocksWritten never passes BlocksRead.
        ++data.BlocksRead;
        // From here the block is the writer's; its Memory and Pieces must not be touched until its
        // FreeEvent is taken again.
        block.FilledEvent.Set();
        if (done) {
            SendTo(port, TM_READER_DONE, 0, 0);
            return;
        }
    }
}

void TWriteThreadM2::Execute() {
    TBatchFileCopyDataM2& data = *data_;
    const TFileCopyTask& task = data.Task();
    if (task.FileList->empty())
        return;
    const TPanelWnd port = task.PanelWnd;
    const uint32_t word = ThreadWord(task.TaskId, true);

    copier::TPieceWriter writer(data, data.Journal, *this);
    auto abort = [&](uint32_t errorNumber) {
        writer.Discard();
        SendTo(port, TM_WORKER_STOPPED, errorNumber, 1);
    };

    for (int blockIndex = 0;; blockIndex = data.NextBlock(blockIndex)) {
        TBlockM2& block = data.Block(blockIndex);
        if (!TakeBlock(*this, block.FilledEvent, port, word))
            return abort(weTerminated);
        for (size_t pieceIndex = 0; pieceIndex < block.Pieces.size(); ++pieceIndex) {
            if (const auto errorNumber = writer.Write(block.Pieces[pieceIndex], block.Memory)) {
                if (*errorNumber == weWriteCount)
                    data.SetErrorText("bix=" + std::to_string(blockIndex) +
                                      ", iix=" + std::to_string(pieceIndex));
                return abort(*errorNumber);
            }
            // Returning here leaves the final block neither counted nor freed: after five blocks
            // BlocksWritten stands at 4.
            if (writer.LastFinished())
                return;
        }
        ++data.BlocksWritten;
        block.FreeEvent.Set();
    }
}

} // namespace tolva
