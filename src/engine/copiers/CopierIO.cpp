#include "engine/copiers/CopierIO.h"

#include <algorithm>
#include <cerrno>
#include <chrono>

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
    const auto got = ReadSourceData(handle_, buffer, want, remaining);
    if (!got && got.code() != 0) {
        data_.NoteFailure(got.code(), File().Source, "reading");
        return -1;
    }
    if (!got) {
        const auto facts = platform::GetFileFacts(handle_);
        NoteSizeChange(facts ? facts.value().Size : File().Size - remaining);
        return -1;
    }
    if (hash_)
        hash_->Add(buffer, static_cast<size_t>(got.value()));
    // A source that grew is read no further than its measured end: its length tells.
    if (got.value() == remaining && !CheckEnd())
        return -1;
    return got.value();
}

void TSourceCursor::Close() {
    if (handle_ != platform::kInvalidFile)
        (void)platform::CloseFile(handle_);
    handle_ = platform::kInvalidFile;
}

bool TOpenDestination::Create(int index, TCopierData& data) {
    const auto& file = files_[static_cast<size_t>(index)];
    const int64_t preSize = task_.Profile.FileSizeOnCreate == 1 ? file.Size + file.SectorPadding : 0;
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
    return true;
}

int64_t TOpenDestination::Write(const char* buffer, int64_t count, TCopierData& data) {
    const auto written = WriteDestData(temp_.Fd(), buffer, count);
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
    const bool exact = !presized_ && written_ == file.Size;
    const bool flush = task_.Profile.Flush;
    if (const auto completed = CompleteDestTemp(temp_, file.LastWrite, file.Size, flush, exact); !completed) {
        Discard();
        data.NoteFailure(completed.code(), file.Dest, "renaming into place");
        return weCreateWrite;
    }
    if (task_.CopyWrittenHook)
        task_.CopyWrittenHook(temp_.Path(), index_);
    // The copy is proven under its temporary name: one that fails the check never replaces anything.
    if (task_.Profile.Verify && !VerifyCopy(file, temp_.Path(), data)) {
        Discard();
        return weVerify;
    }
    std::vector<std::string> warnings;
    const auto placed = PlaceDestTemp(temp_, file.Source, file.Dest, flush, warnings);
    Discard();
    for (const auto& warning : warnings)
        data.NoteWarning(WarningLine(file.Dest, warning));
    if (!placed) {
        data.NoteFailure(placed.code(), file.Dest, "renaming into place");
        return weCreateWrite;
    }
    return std::nullopt;
}

std::optional<uint32_t> FinishTask(TCopierData& data) {
    const TFileCopyTask& task = data.Task();
    if (!task.Profile.SyncAtEnd)
        return std::nullopt;
    if (auto flushed = FlushDestinationFileSystems(*task.FileList); !flushed) {
        data.NoteFailure(flushed.code(), task.DestRoot, "flushing to the disk");
        return weCreateWrite;
    }
    return std::nullopt;
}

bool VerifyCopy(const TFileListRecord& file, TCopierData& data) {
    return VerifyCopy(file, file.Dest, data);
}

bool VerifyCopy(const TFileListRecord& file, const std::string& copyPath, TCopierData& data) {
    const auto source = file.SourceHash ? platform::Result<uint64_t>(*file.SourceHash)
                                        : platform::HashFileContent(file.Source);
    if (!source) {
        data.NoteFailure(source.code(), file.Source, "reading for verification");
        return false;
    }
    const auto copy = platform::HashFileContent(copyPath);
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
