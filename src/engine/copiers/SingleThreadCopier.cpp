/*
 * One thread copies a task by filling a single buffer and then emptying it, round after round. The
 * worker data supplies the buffer and is marked allocated only when its size suits the sectors and
 * the memory was obtained. Since reader and writer share that buffer, every piece of a round must
 * be written before the next fill overwrites it.
 */
#include "engine/copiers/SingleThreadCopier.h"

#include <string>

#include "engine/copiers/CopierIO.h"
#include "engine/copiers/CopierPieces.h"
#include "engine/progress/WorkerMessages.h"

namespace tolva {

TSingleThreadData::TSingleThreadData(const TFileCopyTask& task) : TCopierData(task) {
    const int32_t size = task.Profile.BlockSize;
    if (!copier::HoldsWholeSectors(size, copier::SectorSize(task))) {
        SetErrorText("Buffer size unusable: " + std::to_string(size));
        return;
    }
    buffer_ = AllocateMemory();
    if (buffer_ != nullptr)
        SetAllocated();
}

void TSingleThreadM::Execute() {
    TSingleThreadData& data = *data_;
    const TFileCopyTask& task = data.Task();
    if (task.FileList->empty())
        return;
    const uint32_t word = ThreadWord(task.TaskId, false);

    // The reading side keeps the journal's ReadBytes, the writing side its WrittenBytes; each round's
    // pieces are first all read, then all written.
    TJournal journal(task.FileList->size());
    TBlockInfo pieces;
    copier::TPieceReader reader(data, journal, *this, copier::TReadSize::ToMemoryEnd);
    copier::TPieceWriter writer(data, journal, *this);
    // Either side may hold a file open whichever one failed, so both are shut down before the stop
    // is reported.
    auto stop = [&](uint32_t errorNumber) {
        reader.Close();
        writer.Discard();
        copier::SendTo(task.PanelWnd, TM_WORKER_STOPPED, errorNumber, 0);
    };

    if (const auto errorNumber = reader.OpenFirst())
        return stop(*errorNumber);
    data.ReadCount = 0;
    data.WriteCount = 0;
    // The writer decides the end, because the last bytes still wait in the buffer when the reader
    // has finished. Padding aside, a 10 MiB file and a 4 MiB buffer take three rounds: 4, 4 and 2
    // MiB.
    while (!writer.LastFinished()) {
        copier::PostTo(task.PanelWnd, TM_THREAD_STATE, word, 0);
        if (const auto errorNumber = reader.Fill(data.Buffer(), task.Profile.BlockSize, pieces))
            return stop(*errorNumber);
        copier::PostTo(task.PanelWnd, TM_THREAD_STATE, word, 1);
        for (const auto& piece : pieces)
            if (const auto errorNumber = writer.Write(piece, data.Buffer()))
                return stop(*errorNumber);
    }
}

} // namespace tolva
