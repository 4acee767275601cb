/*
 * Packs files back to back into copy memory and writes them out again piece by piece. Fill, which
 * needs a successful OpenFirst before it, reads the data and lists where each piece lies; Write
 * takes those pieces in the same order and completes a file at its last one. The journal entry of
 * each file carries its byte counts from call to call, so a file may span several fills.
 */
#include "engine/copiers/CopierPieces.h"

#include <algorithm>

#include "engine/progress/WorkerMessages.h"

namespace tolva::copier {

std::optional<uint32_t> TPieceReader::OpenNext() {
    sourceHasPiece_ = false;
    return source_.OpenNext();
}

bool TPieceReader::FileReadToEnd() const {
    // An empty file has ReadBytes equal to Size from the start; sourceHasPiece_ keeps it from
    // being passed over before it has a piece, which the writer needs to create it.
    return sourceHasPiece_ && journal_[static_cast<size_t>(source_.Index())].ReadBytes == source_.File().Size;
}

std::optional<uint32_t> TPieceReader::Fill(char* memory, int64_t size, TBlockInfo& pieces) {
    pieces.clear();
    int64_t filled = 0;
    const int64_t sector = SectorSize(data_.Task());
    while (size - filled >= sector) {
        if (FileReadToEnd()) {
            if (source_.IsLastFile())
                break;
            if (const auto errorNumber = OpenNext())
                return errorNumber;
        }
        if (!sourceHasPiece_ || pieces.empty()) {
            // A new file's first piece, or the first piece of a fill for a file that goes on.
            pieces.push_back({source_.Index(), static_cast<int32_t>(filled), 0});
            sourceHasPiece_ = true;
        }
        auto& piece = pieces.back();
        const auto& file = source_.File();
        auto& entry = journal_[static_cast<size_t>(source_.Index())];
        const int64_t remaining = file.Size - entry.ReadBytes;
        int64_t want = size - filled;
        // Leaves room for the next file: with 16384 bytes free, 4096-byte sectors and 10000 bytes
        // remaining, want is 12288 and the last 4096 bytes stay for another piece.
        if (readSize_ == TReadSize::ToFileEnd)
            want = std::min(want, RoundUpToSector(remaining, sector));
        const int64_t got = source_.Read(memory + piece.Offset, want, remaining);
        // Tested before got, so that a requested stop is not reported as a read failure.
        if (thread_.Terminated())
            return weTerminated;
        ++data_.ReadCount;
        if (got < 0)
            return weRead;
        entry.ReadBytes += got;
        if (got == want && entry.ReadBytes < file.Size) {
            piece.Length = static_cast<int32_t>(got);
            break; // the memory is full; the file goes on in the next fill
        }
        piece.Length = static_cast<int32_t>(got + file.SectorPadding);
        filled += piece.Length;
    }
    // The last file's data can end exactly at the end of the memory: its source is closed here too.
    if (AllRead())
        source_.Close();
    return std::nullopt;
}

std::optional<uint32_t> TPieceWriter::Write(const TBlockPiece& piece, const char* memory) {
    const TFileCopyTask& task = data_.Task();
    const int index = piece.FileIndex;
    const auto& file = (*task.FileList)[static_cast<size_t>(index)];
    auto& entry = journal_[static_cast<size_t>(index)];
    if (!dest_.IsOpen() && !dest_.Create(index, data_))
        return weCreateWrite;
    const int64_t written = dest_.Write(memory + piece.Offset, piece.Length, data_);
    if (thread_.Terminated())
        return weTerminated;
    if (written != piece.Length)
        return weWriteCount;
    ++data_.WriteCount;
    entry.WrittenBytes += written;
    if (const int64_t now = NowMs(); now - lastReport_ > kProgressIntervalMs) {
        const auto m = BytesWrittenMessage(entry.WrittenBytes);
        PostTo(task.PanelWnd, m.Msg, m.WParam, m.LParam);
        lastReport_ = now;
    }
    // Padding counts as written, so the sum can pass Size: a 10000-byte file ends at 12288 with
    // 4096-byte sectors.
    if (entry.WrittenBytes >= file.Size) {
        if (const auto errorNumber = dest_.Finish(data_))
            return errorNumber;
        const bool last = index == static_cast<int>(task.FileList->size()) - 1;
        // Runs before the done message, so a failure here leaves the last file unreported.
        if (last)
            if (const auto errorNumber = FinishTask(data_))
                return errorNumber;
        PostTo(task.PanelWnd, TM_FILE_DONE, static_cast<uint32_t>(task.TaskId), static_cast<uint32_t>(index));
        lastFinished_ = last;
    }
    return std::nullopt;
}

} // namespace tolva::copier
