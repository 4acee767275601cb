#pragma once

// Pieces: the data of several files packed back to back into one piece of copy memory, the way the
// single-thread copier fills its buffer and block copier M2 its blocks. A piece that ends its file is
// the file's SectorPadding longer than the file's data, so that every piece starts and ends at a
// sector multiple; a file that does not fit goes on as the first piece of the next fill, its source
// and its destination staying open in between.

#include <cstdint>
#include <optional>

#include "engine/copiers/CopierData.h"
#include "engine/copiers/CopierIO.h"
#include "engine/copiers/WorkerThread.h"
#include "engine/tasks/CopyTask.h"

namespace tolva::copier {

/// How much one read of a fill asks for.
enum class TReadSize {
    ToMemoryEnd, // all the memory still free
    ToFileEnd,   // no more than the rest of the file rounded up to a sector, when that is less
};

/// The reading side: opens the sources one after the other and fills memory with their pieces. The
/// journal's ReadBytes are its own.
class TPieceReader {
public:
    TPieceReader(TCopierData& data, TJournal& journal, const TWorkerThread& thread, TReadSize readSize)
        : data_(data), journal_(journal), thread_(thread), readSize_(readSize), source_(data) {}

    /// Opens the first file's source; the stop number as TSourceCursor::OpenNext.
    std::optional<uint32_t> OpenFirst() { return OpenNext(); }

    /// Fills size bytes of memory with pieces, listed in pieces, until the memory is full or the
    /// task's last file has been read to its end (its source is then closed). Every read adds one to
    /// the data's ReadCount. Gives the stop number when the thread must stop: weTerminated when it was
    /// asked to, weOpenRead or weRead with the failure noted in the data.
    std::optional<uint32_t> Fill(char* memory, int64_t size, TBlockInfo& pieces);

    /// Whether the task's last file has been read to its end.
    bool AllRead() const { return source_.IsLastFile() && FileReadToEnd(); }

    /// Closes the open source, if any.
    void Close() { source_.Close(); }

    /// The file whose source is (or was last) open; -1 before the first.
    int CurrentFile() const { return source_.Index(); }

private:
    std::optional<uint32_t> OpenNext();
    bool FileReadToEnd() const;

    TCopierData& data_;
    TJournal& journal_;
    const TWorkerThread& thread_;
    const TReadSize readSize_;
    TSourceCursor source_;
    bool sourceHasPiece_ = false; // the current source's data has begun in some piece
};

/// The writing side: writes pieces to their destinations, each created before its file's first piece
/// and finished after its last. The journal's WrittenBytes are its own.
class TPieceWriter {
public:
    TPieceWriter(TCopierData& data, TJournal& journal, const TWorkerThread& thread)
        : data_(data), journal_(journal), thread_(thread), dest_(data.Task()) {}

    /// Writes one piece from memory: adds one to the data's WriteCount and reports the file's bytes
    /// written (at most once per progress interval); when the piece ends its file, finishes the destination
    /// and reports the file done. Gives the stop number when the thread must stop: weTerminated when it was
    /// asked to, weCreateWrite, or weWriteCount with the failure noted in the data.
    std::optional<uint32_t> Write(const TBlockPiece& piece, const char* memory);

    /// Whether the task's last file has been finished.
    bool LastFinished() const { return lastFinished_; }

    /// Removes the destination still being written, if any.
    void Discard() { dest_.Discard(); }

private:
    TCopierData& data_;
    TJournal& journal_;
    const TWorkerThread& thread_;
    TOpenDestination dest_;
    bool lastFinished_ = false;
    int64_t lastReport_ = NowMs();
};

} // namespace tolva::copier
