/*
 * Copies a list of files with two threads that share a ring of memory blocks, where one block may
 * hold the data of several small files. The reader packs files back to back and describes each
 * stretch by a piece (file index, offset, length); the writer follows the pieces in order and
 * creates, writes and finishes the destinations. FreeEvent and FilledEvent pass a block between
 * the threads, and both step through the ring alike, which keeps the file order. The journal
 * carries each file's byte totals from block to block. A thread that fails sends TM_WORKER_STOPPED
 * and ends without passing its current block on.
 */
#include "engine/TolvaMultiThreadM2.h"

#include <algorithm>

#include "engine/CopierIO.h"
#include "engine/WorkerMessages.h"

namespace tolva {

using copier::PostTo;
using copier::SendTo;

// The journal gets its one entry per file before either thread runs and is not resized by them.
// Within an entry the reader updates ReadBytes and the writer WrittenBytes, so the two can work on
// the same file at once.
TBatchFileCopyDataM2::TBatchFileCopyDataM2(const TFileCopyTask& task)
    : TBlockRingData<TBlockM2>(task), Journal(task.FileList ? task.FileList->size() : 0) {}

std::shared_ptr<TReadThreadM2> TReadThreadM2::Create(std::shared_ptr<TBatchFileCopyDataM2> data) {
    auto thread = std::make_shared<TReadThreadM2>(std::move(data));
    thread->Start();
    return thread;
}

std::shared_ptr<TWriteThreadM2> TWriteThreadM2::Create(std::shared_ptr<TBatchFileCopyDataM2> data) {
    auto thread = std::make_shared<TWriteThreadM2>(std::move(data));
    thread->Start();
    return thread;
}

void TReadThreadM2::Execute() {
    TBatchFileCopyDataM2& data = *data_;
    const TFileCopyTask& task = data.Task();
    auto& files = *task.FileList;
    const TPanelWnd port = task.PanelWnd;
    const uint32_t word = ThreadWord(task.TaskId, false);
    const int last = static_cast<int>(files.size()) - 1;
    const int64_t blockSize = task.Profile.BlockSize;
    const int64_t sector = copier::SectorSize();
    if (last < 0)
        return;

    int blockIndex = 0;
    int fileIndex = -1;
    bool sourceHasPiece = false; // the current source's data has begun in some block
    platform::FileHandle source = platform::kInvalidFile;

    auto closeSource = [&] {
        if (source != platform::kInvalidFile)
            platform::CloseFile(source);
        source = platform::kInvalidFile;
    };
    // The file time is noted here, while the source is open, because the writer needs it for
    // FinishFile, possibly after this handle is closed. Clearing sourceHasPiece makes the next
    // loop pass start a piece even for a file of size 0.
    auto openNextSource = [&] {
        closeSource();
        ++fileIndex;
        sourceHasPiece = false;
        source = OpenSourceFile(files[fileIndex].Source, task.Profile.ReadFlags);
        if (source == platform::kInvalidFile) {
            data.LastError = platform::LastSystemError();
            return false;
        }
        files[fileIndex].LastWrite = platform::GetLastWriteTime(source);
        return true;
    };
    // The last argument tells the threads apart: the reader sends 0, the writer's abort sends 1.
    auto stop = [&](uint32_t errorNumber) {
        closeSource();
        SendTo(port, TM_WORKER_STOPPED, errorNumber, 0);
    };
    auto allRead = [&] {
        return fileIndex == last && sourceHasPiece &&
               data.Journal[fileIndex].ReadBytes == files[fileIndex].Size;
    };

    if (!openNextSource())
        return stop(weOpenRead);
    for (;;) {
        TBlockM2& block = data.Block(blockIndex);
        PostTo(port, TM_THREAD_STATE, word, 0);
        block.FreeEvent.Wait();
        // Being woken can mean a stop instead of a free block, so this is asked before the event
        // is reset or the block touched.
        if (Terminated())
            return stop(weTerminated);
        block.FreeEvent.Reset();
        PostTo(port, TM_THREAD_STATE, word, 1);

        block.Pieces.clear();
        int64_t filled = 0;
        while (blockSize - filled >= sector) {
            // Size alone cannot tell that a file is through: an empty file has ReadBytes equal to
            // Size from the start, and without the flag it would get no piece, so the writer would
            // not create it.
            if (sourceHasPiece && data.Journal[fileIndex].ReadBytes == files[fileIndex].Size) {
                if (fileIndex == last)
                    break;
                if (!openNextSource())
                    return stop(weOpenRead);
            }
            if (!sourceHasPiece || block.Pieces.empty()) {
                // A new file's first piece, or the first piece of a block for a file that goes on.
                block.Pieces.push_back({fileIndex, static_cast<int32_t>(filled), 0});
                sourceHasPiece = true;
            }
            auto& piece = block.Pieces.back();
            const auto& file = files[fileIndex];
            auto& entry = data.Journal[fileIndex];
            const int64_t remaining = file.Size - entry.ReadBytes;
            // Example with 512-byte sectors, 4096-byte blocks and a 10,000-byte file whose
            // SectorPadding is 240: two reads of 4096 leave 1808 bytes, so the third asks for 2048
            // and gets 1808. The piece becomes 2048 long, and the next file starts at offset 2048
            // of the same block.
            const int64_t want = std::min(blockSize - filled, copier::RoundUpToSector(remaining));
            int error = 0;
            const int64_t got =
                copier::ReadSourceData(source, block.Memory + piece.Offset, want, remaining, error);
            if (Terminated())
                return stop(weTerminated);
            ++data.ReadCount;
            if (got < 0) {
                data.LastError = error;
                return stop(weRead);
            }
            entry.ReadBytes += got;
            if (got == want && entry.ReadBytes < file.Size) {
                piece.Length = static_cast<int32_t>(got);
                filled += got;
                break; // the block is full; the file goes on in the next one
            }
            // The padding is counted into the piece so that the write length and the next piece's
            // offset stay on sector boundaries.
            piece.Length = static_cast<int32_t>(got + file.SectorPadding);
            filled += piece.Length;
        }
        const bool done = allRead();
        ++data.BlocksRead;
        // Pieces, data and the files' LastWrite must all be in place before this call; from here
        // on the block belongs to the writer.
        block.FilledEvent.Set();
        if (done) {
            closeSource();
            SendTo(port, TM_READER_DONE, 0, 0);
            return;
        }
        blockIndex = (blockIndex + 1) % data.BlockCount();
    }
}

void TWriteThreadM2::Execute() {
    TBatchFileCopyDataM2& data = *data_;
    const TFileCopyTask& task = data.Task();
    auto& files = *task.FileList;
    const TPanelWnd port = task.PanelWnd;
    const uint32_t word = ThreadWord(task.TaskId, true);
    const int last = static_cast<int>(files.size()) - 1;
    if (last < 0)
        return;

    int blockIndex = 0;
    int openFile = -1; // file whose destination is open: created here, not finished
    platform::FileHandle dest = platform::kInvalidFile;

    // Only the destination still being written is discarded. Files finished earlier have already
    // given up the handle and stay.
    auto abort = [&](uint32_t errorNumber) {
        if (dest != platform::kInvalidFile)
            copier::DiscardDestination(dest, files[openFile].Dest);
        dest = platform::kInvalidFile;
        SendTo(port, TM_WORKER_STOPPED, errorNumber, 1);
    };

    for (;;) {
        TBlockM2& block = data.Block(blockIndex);
        PostTo(port, TM_THREAD_STATE, word, 0);
        block.FilledEvent.Wait();
        if (Terminated())
            return abort(weTerminated);
        block.FilledEvent.Reset();
        PostTo(port, TM_THREAD_STATE, word, 1);

        for (size_t pieceIndex = 0; pieceIndex < block.Pieces.size(); ++pieceIndex) {
            const auto& piece = block.Pieces[pieceIndex];
            const int index = piece.FileIndex;
            const auto& file = files[index];
            auto& entry = data.Journal[index];
            // No open destination means that this piece begins a file; otherwise it continues the
            // one left open by an earlier block.
            if (dest == platform::kInvalidFile) {
                const int64_t preSize =
                    task.Profile.FileSizeOnCreate == 1 ? file.Size + file.SectorPadding : 0;
                dest = CreateDestFile(file.Dest, task.Profile.WriteFlags, preSize);
                if (dest == platform::kInvalidFile)
                    return abort(weCreateWrite);
                openFile = index;
            }
            const int64_t written = copier::WriteDestData(dest, block.Memory + piece.Offset, piece.Length);
            if (Terminated())
                return abort(weTerminated);
            if (written != piece.Length) {
                data.LastError = copier::WriteErrorCode(written);
                // For example "bix=2, iix=0" names the first piece of the third block.
                data.SetErrorText("bix=" + std::to_string(blockIndex) +
                                  ", iix=" + std::to_string(pieceIndex));
                return abort(weWriteCount);
            }
            ++data.WriteCount;
            entry.WrittenBytes += written;
            const auto m = BytesWrittenMessage(entry.WrittenBytes);
            PostTo(port, m.Msg, m.WParam, m.LParam);
            // WrittenBytes includes the padding and can pass Size, as 10,240 does for a
            // 10,000-byte file, so a test for equality would miss the end.
            if (entry.WrittenBytes >= file.Size) {
                FinishFile(dest, file.Dest, file.LastWrite, file.Size);
                // Forgetting the handle makes the next piece create its own destination and keeps
                // a later abort away from the finished file.
                dest = platform::kInvalidFile;
                openFile = -1;
                PostTo(port, TM_FILE_DONE, static_cast<uint32_t>(task.TaskId), static_cast<uint32_t>(index));
                // The last block is not given back, since the reader has nothing left to read into
                // it.
                if (index == last)
                    return;
            }
        }
        ++data.BlocksWritten;
        block.FreeEvent.Set();
        blockIndex = (blockIndex + 1) % data.BlockCount();
    }
}

} // namespace tolva
