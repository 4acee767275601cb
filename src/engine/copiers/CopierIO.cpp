#include "engine/copiers/CopierIO.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include "engine/copiers/DestinationFiles.h"
#include "engine/copiers/SourceFiles.h"
#include "platform/FileHash.h"
#include "platform/SizeChange.h"

namespace tolva::copier {

int64_t SectorSize(const TFileCopyTask& task) {
    // A sector of 0 (a settings file that says so, in a task that was never planned) would make the
    // copiers' "buffer full" test never true; one byte at least keeps them going.
    const int32_t sector = task.Settings.ctSupposedSectorSize;
    return sector > 0 ? sector : 1;
}

int64_t RoundUpToSector(int64_t remaining, int64_t sector) {
    return (remaining + sector - 1) / sector * sector;
}

bool HoldsWholeSectors(int64_t size, int64_t sector) {
    return size >= sector && size % sector == 0;
}

platform::Result<int64_t> ReadSourceData(platform::FileHandle h, char* buffer, int64_t want,
                                         int64_t remaining) {
    int64_t got = 0;
    // Regular files return short counts only at their end; the loop is for the rare file system
    // that splits a large read.
    while (got < want) {
        auto read = platform::ReadFile(h, buffer + got, want - got);
        if (!read)
            return read;
        const int64_t n = read.value();
        if (n == 0)
            break;
        got += n;
        if (got >= remaining)
            break;
    }
    if (got > remaining)
        got = remaining;
    if (got < want && got < remaining)
        return platform::Error{0, {}, "the source ended before its measured size"};
    return got;
}

platform::Result<int64_t> WriteDestData(platform::FileHandle h, const char* buffer, int64_t count) {
    if (count == 0)
        return int64_t{0};
    return platform::WriteFile(h, buffer, count);
}

std::optional<uint32_t> TSourceCursor::OpenNext() {
    Close();
    ++index_;
    auto& file = files_[static_cast<size_t>(index_)];
    const auto opened = OpenSourceFile(file.Source, data_.Task().Profile.ReadFlags);
    if (!opened) {
        data_.NoteFailure(opened.code(), file.Source, "opening for reading");
        return weOpenRead;
    }
    handle_ = opened.value();
    file.SourceHash.reset();
    // Before any of its bytes go to the writer, which takes the holes from here.
    if (file.Sparse)
        file.Holes = platform::HolesOf(handle_, file.Size);
    if (hash_)
        hash_->Reset();
    // The facts of a file with data are taken once its last byte has been read (CheckEnd).
    if (file.Size == 0 && !CheckEmpty())
        return weRead;
    return std::nullopt;
}

bool TSourceCursor::CheckEmpty() const {
    auto& file = files_[static_cast<size_t>(index_)];
    file.LastWrite = platform::GetLastWriteTime(handle_);
    // Files of /proc and /sys say they are empty and hold data all the same: one byte asked of a fresh
    // cached handle tells them from a file that is empty, whatever the source's own handle needs.
    const auto probe = platform::OpenForReading(file.Source, false);
    if (!probe)
        return true; // the copy of an empty file needs nothing of it
    char byte = 0;
    const auto read = platform::ReadFile(probe.value(), &byte, 1);
    (void)platform::CloseFile(probe.value());
    if (read && read.value() > 0) {
        data_.NoteFailure(0, file.Source,
                          "reading (the source holds data although its size reads 0, as files of /proc and "
                          "/sys do: it is not copied)");
        return false;
    }
    KeepHash();
    return true;
}

void TSourceCursor::KeepHash() const {
    if (hash_ && hash_->ok())
        files_[static_cast<size_t>(index_)].SourceHash = hash_->Digest();
}

bool TSourceCursor::CheckEnd() const {
    auto& file = files_[static_cast<size_t>(index_)];
    const auto facts = platform::GetFileFacts(handle_);
    if (!facts) {
        data_.NoteFailure(facts.code(), file.Source, "reading");
        return false;
    }
    file.LastWrite = facts.value().LastWrite;
    if (facts.value().Size != file.Size) {
        NoteSizeChange(facts.value().Size);
        return false;
    }
    KeepHash();
    return true;
}

void TSourceCursor::NoteSizeChange(int64_t now) const {
    const std::string& source = File().Source;
    data_.NoteFailure(0, source, "reading (" + platform::SizeChangeText(File().Size, now) + ")");
}

int64_t TSourceCursor::Read(char* buffer, int64_t want, int64_t remaining) const {
    // Through the cache nothing needs whole sectors: asking for no more than the file holds spares the
    // read that would only find its end, one per file.
    if ((data_.Task().Profile.ReadFlags & kFileFlagNoBuffering) == 0)
        want = std::min(want, remaining);
    const auto got = ReadAroundHoles(buffer, want, remaining);
    if (!got && got.code() != 0) {
        data_.NoteFailure(got.code(), File().Source, "reading");
        return -1;
    }
    if (!got) {
        const auto facts = platform::GetFileFacts(handle_);
        NoteSizeChange(facts ? facts.value().Size : File().Size - remaining);
        return -1;
    }
    // A sparse source's bytes were hashed piece by piece, its holes as zeros.
    if (hash_ && File().Holes.empty())
        hash_->Add(buffer, static_cast<size_t>(got.value()));
    // A source that grew is read no further than its measured end: its length tells.
    if (got.value() == remaining && !CheckEnd())
        return -1;
    return got.value();
}

platform::Result<int64_t> TSourceCursor::ReadAroundHoles(char* buffer, int64_t want,
                                                         int64_t remaining) const {
    const auto& file = File();
    if (file.Holes.empty())
        return ReadSourceData(handle_, buffer, want, remaining);
    int64_t got = 0;
    while (got < want && got < remaining) {
        const int64_t at = file.Size - remaining + got;
        const auto hole =
            std::upper_bound(file.Holes.begin(), file.Holes.end(), at,
                             [](int64_t offset, const platform::TByteRange& h) { return offset < h.End; });
        if (hole != file.Holes.end() && hole->Start <= at) {
            // A hole is moved past without asking the disk, and its bytes are left as they are: the writer
            // moves past the same holes and never writes them. Its end is a whole page, where direct reads
            // may go on.
            const int64_t n = std::min({want - got, remaining - got, hole->End - at});
            if (hash_)
                hash_->AddZeros(n);
            if (const auto moved = platform::SeekFile(handle_, platform::SeekOrigin::FromCurrent, n); !moved)
                return moved.error();
            got += n;
            continue;
        }
        const int64_t n = hole != file.Holes.end() ? std::min(want - got, hole->Start - at) : want - got;
        auto read = ReadSourceData(handle_, buffer + got, n, remaining - got);
        if (!read)
            return read;
        if (hash_)
            hash_->Add(buffer + got, static_cast<size_t>(read.value()));
        got += read.value();
        if (read.value() < n)
            break;
    }
    return got;
}

void TSourceCursor::Close() {
    if (handle_ != platform::kInvalidFile)
        (void)platform::CloseFile(handle_);
    handle_ = platform::kInvalidFile;
}

bool TOpenDestination::Create(int index, TCopierData& data) {
    const auto& file = files_[static_cast<size_t>(index)];
    // Reserving the whole length would fill the holes of a sparse copy.
    const int64_t preSize =
        task_.Profile.FileSizeOnCreate == 1 && !file.Sparse ? file.Size + file.SectorPadding : 0;
    // Leftovers of killed runs are removed once per folder, the first time a task writes there.
    std::string folder = platform::PathDir(file.Dest);
    const bool clean = folder != cleanedFolder_;
    if (const auto created = CreateDestTemp(file.Dest, task_.Profile.WriteFlags, preSize, clean, temp_);
        !created) {
        data.NoteFailure(created.code(), file.Dest, "creating");
        return false;
    }
    cleanedFolder_ = std::move(folder);
    index_ = index;
    written_ = 0;
    presized_ = preSize > 0;
    skippedHole_ = false;
    nextHole_ = 0;
    return true;
}

platform::Result<int64_t> TOpenDestination::WriteAroundHoles(const char* buffer, int64_t count) {
    const auto& holes = files_[static_cast<size_t>(index_)].Holes;
    int64_t done = 0;
    while (done < count) {
        const int64_t at = written_ + done;
        while (nextHole_ < holes.size() && holes[nextHole_].End <= at)
            ++nextHole_;
        const bool inHole = nextHole_ < holes.size() && holes[nextHole_].Start <= at;
        const int64_t until = nextHole_ < holes.size()
                                  ? (inHole ? holes[nextHole_].End : holes[nextHole_].Start)
                                  : at + (count - done);
        const int64_t n = std::min(count - done, until - at);
        if (inHole) {
            // The holes are whole pages, so the writes after one stay aligned for direct I/O.
            if (const auto moved = platform::SeekFile(temp_.Fd(), platform::SeekOrigin::FromCurrent, n);
                !moved)
                return moved.error();
            skippedHole_ = true;
            done += n;
            continue;
        }
        auto written = WriteDestData(temp_.Fd(), buffer + done, n);
        if (!written)
            return written;
        done += written.value();
        if (written.value() != n)
            break;
    }
    return done;
}

int64_t TOpenDestination::Write(const char* buffer, int64_t count, TCopierData& data) {
    const bool holes = !files_[static_cast<size_t>(index_)].Holes.empty();
    const auto written = holes ? WriteAroundHoles(buffer, count) : WriteDestData(temp_.Fd(), buffer, count);
    const std::string& dest = files_[static_cast<size_t>(index_)].Dest;
    if (!written) {
        data.NoteFailure(written.code() != 0 ? written.code() : EIO, dest, "writing");
        return -1;
    }
    const int64_t before = written_;
    written_ += written.value();
    if (task_.Profile.WriteBehind && before / kWriteBehindStep != written_ / kWriteBehindStep)
        platform::StartWriteBack(temp_.Fd());
    // A write that stops short has run out of space.
    if (written.value() != count)
        data.NoteFailure(ENOSPC, dest, "writing");
    return written.value();
}

std::optional<uint32_t> TOpenDestination::Finish(TCopierData& data) {
    const auto& file = files_[static_cast<size_t>(index_)];
    if (task_.Profile.WriteBehind && file.Size >= kWriteBehindLeast)
        platform::StartWriteBack(temp_.Fd());
    const bool exact = !presized_ && !skippedHole_ && written_ == file.Size;
    const bool flush = task_.Profile.Flush;
    const platform::TKeptAttributes& keep = task_.Settings.ctPreserve;
    TDestCompletion completion;
    completion.LastWrite = keep.Times ? std::optional(file.LastWrite) : std::nullopt;
    completion.Size = file.Size;
    completion.Flush = flush;
    completion.ExactLength = exact;
    completion.Growth = skippedHole_ ? platform::TGrowth::Hole : platform::TGrowth::Reserve;
    if (const auto completed = CompleteDestTemp(temp_, completion); !completed) {
        Discard();
        data.NoteFailure(completed.code(), file.Dest, "renaming into place");
        return weCreateWrite;
    }
    if (task_.CopyWrittenHook)
        task_.CopyWrittenHook(temp_.Path(), index_);
    if (!task_.Profile.Verify) {
        const int index = index_;
        const auto placed = Place(temp_, index, data);
        Discard();
        return placed;
    }
    // The copy is proven under its temporary name: one that fails the check never replaces anything.
    // Its writing starts now, so that the read-back past the cache finds it on the disk.
    platform::StartWriteBack(temp_.Fd());
    waitingBytes_ += file.Size;
    waiting_.push_back({std::move(temp_), index_});
    const bool last = index_ == static_cast<int>(files_.size()) - 1;
    index_ = -1;
    if (!last && waitingBytes_ < kVerifyBatchBytes && waiting_.size() < kVerifyBatchFiles)
        return std::nullopt;
    if (const auto stop = EndProving(data))
        return stop;
    StartProving();
    return last ? EndProving(data) : std::nullopt;
}

std::optional<uint32_t> TOpenDestination::Place(platform::TTempFile& temp, int index, TCopierData& data) {
    const auto& file = files_[static_cast<size_t>(index)];
    std::vector<std::string> warnings;
    const auto placed =
        PlaceDestTemp(temp, file.Source, file.Dest, task_.Profile.Flush, warnings, task_.Settings.ctPreserve);
    for (const auto& warning : warnings)
        data.NoteWarning(WarningLine(file.Dest, warning));
    if (!placed) {
        temp.Discard();
        data.NoteFailure(placed.code(), file.Dest, "renaming into place");
        return weCreateWrite;
    }
    return std::nullopt;
}

void TOpenDestination::StartProving() {
    proving_ = std::make_unique<TProvingBatch>();
    TProvingBatch& batch = *proving_;
    batch.Copies = std::move(waiting_);
    waiting_.clear();
    waitingBytes_ = 0;
    batch.Hashes.assign(batch.Copies.size(), platform::Result<uint64_t>(uint64_t{0}));
    // Read back by several readers at once: a disk serves many requests in flight faster than one after
    // another, most of all for small files.
    const size_t count = std::min<size_t>(kVerifyReaders, batch.Copies.size());
    batch.Readers.reserve(count);
    for (size_t r = 0; r < count; ++r) {
        batch.Readers.emplace_back([&batch] {
            for (size_t i = batch.Next++; i < batch.Copies.size(); i = batch.Next++)
                batch.Hashes[i] = platform::HashFileContent(batch.Copies[i].Temp.Path());
        });
    }
}

std::optional<uint32_t> TOpenDestination::EndProving(TCopierData& data) {
    if (!proving_)
        return std::nullopt;
    TProvingBatch& batch = *proving_;
    for (auto& reader : batch.Readers)
        reader.join();
    std::optional<uint32_t> stop;
    for (size_t i = 0; i < batch.Copies.size() && !stop; ++i) {
        const int index = batch.Copies[i].Index;
        if (!CheckCopy(files_[static_cast<size_t>(index)], batch.Hashes[i], data))
            stop = weVerify;
        else
            stop = Place(batch.Copies[i].Temp, index, data);
    }
    // After a failure the rest are removed unplaced, with the one that failed.
    proving_.reset();
    return stop;
}

std::optional<uint32_t> FinishTask(TCopierData& data) {
    const TFileCopyTask& task = data.Task();
    if (auto stop = LinkTaskFiles(data))
        return stop;
    if (!task.Profile.SyncAtEnd)
        return std::nullopt;
    if (auto flushed = FlushDestinationFileSystems(*task.FileList); !flushed) {
        data.NoteFailure(flushed.code(), task.DestRoot, "flushing to the disk");
        return weCreateWrite;
    }
    return std::nullopt;
}

std::optional<uint32_t> LinkTaskFiles(TCopierData& data) {
    const TFileCopyTask& task = data.Task();
    if (task.HardLinks.empty())
        return std::nullopt;
    std::vector<std::string> warnings;
    const auto linked = MakeHardLinks(task.HardLinks, task.Settings.ctPreserve, warnings);
    for (const auto& line : warnings)
        data.NoteWarning(line);
    if (!linked) {
        data.NoteFailure(linked.code(), linked.error().Path, "linking");
        return weCreateWrite;
    }
    return std::nullopt;
}

bool VerifyCopy(const TFileListRecord& file, TCopierData& data) {
    return VerifyCopy(file, file.Dest, data);
}

bool VerifyCopy(const TFileListRecord& file, const std::string& copyPath, TCopierData& data) {
    return CheckCopy(file, platform::HashFileContent(copyPath), data);
}

bool CheckCopy(const TFileListRecord& file, const platform::Result<uint64_t>& copy, TCopierData& data) {
    const auto source = file.SourceHash ? platform::Result<uint64_t>(*file.SourceHash)
                                        : platform::HashFileContent(file.Source);
    if (!source) {
        data.NoteFailure(source.code(), file.Source, "reading for verification");
        return false;
    }
    if (!copy) {
        data.NoteFailure(copy.code(), file.Dest, "reading for verification");
        return false;
    }
    if (source.value() != copy.value()) {
        data.NoteFailure(0, file.Dest, "verifying (the copy differs from its source)");
        return false;
    }
    return true;
}

void TOpenDestination::Discard() {
    temp_.Discard();
    index_ = -1;
}

void PostTo(const TPanelWnd& port, uint32_t msg, uint32_t wParam, uint32_t lParam) {
    if (port)
        port->Post({msg, wParam, lParam});
}

void SendTo(const TPanelWnd& port, uint32_t msg, uint32_t wParam, uint32_t lParam) {
    if (port)
        port->Send({msg, wParam, lParam});
}

int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace tolva::copier
