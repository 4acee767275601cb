#include "engine/copiers/CopierIO.h"

#include <cerrno>
#include <chrono>

#include "engine/copiers/DestinationFiles.h"
#include "engine/copiers/SourceFiles.h"
#include "platform/FileHash.h"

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

int64_t ReadSourceData(platform::FileHandle h, char* buffer, int64_t want, int64_t remaining, int& error) {
    error = 0;
    int64_t got = 0;
    // Regular files return short counts only at their end; the loop is for the rare file system
    // that splits a large read.
    while (got < want) {
        const int64_t n = platform::ReadFile(h, buffer + got, want - got);
        if (n < 0) {
            error = platform::LastSystemError();
            return -1;
        }
        if (n == 0)
            break;
        got += n;
        if (got >= remaining)
            break;
    }
    if (got > remaining)
        got = remaining;
    if (got < want && got < remaining)
        return -1;
    return got;
}

int64_t WriteDestData(platform::FileHandle h, const char* buffer, int64_t count) {
    if (count == 0)
        return 0;
    return platform::WriteFile(h, buffer, count);
}

int WriteErrorCode(int64_t written) {
    if (written < 0) {
        const int code = platform::LastSystemError();
        return code != 0 ? code : EIO;
    }
    // A write that stops short has run out of space.
    return ENOSPC;
}

bool TSourceCursor::OpenNext() {
    Close();
    ++index_;
    auto& file = files_[static_cast<size_t>(index_)];
    handle_ = OpenSourceFile(file.Source, data_.Task().Profile.ReadFlags);
    if (handle_ == platform::kInvalidFile) {
        data_.NoteFailure(platform::LastSystemError(), file.Source, "opening for reading");
        return false;
    }
    file.LastWrite = platform::GetLastWriteTime(handle_);
    return true;
}

int64_t TSourceCursor::Read(char* buffer, int64_t want, int64_t remaining) const {
    int error = 0;
    const int64_t got = ReadSourceData(handle_, buffer, want, remaining, error);
    if (got < 0)
        data_.NoteFailure(error, File().Source,
                          error != 0 ? "reading" : "reading (the source ended before its measured size)");
    return got;
}

void TSourceCursor::Close() {
    if (handle_ != platform::kInvalidFile)
        platform::CloseFile(handle_);
    handle_ = platform::kInvalidFile;
}

bool TOpenDestination::Create(int index, TCopierData& data) {
    const auto& file = files_[static_cast<size_t>(index)];
    const int64_t preSize = task_.Profile.FileSizeOnCreate == 1 ? file.Size + file.SectorPadding : 0;
    // Leftovers of killed runs are removed once per folder, the first time a task writes there.
    std::string folder = platform::PathDir(file.Dest);
    const bool clean = folder != cleanedFolder_;
    if (const int error = CreateDestTemp(file.Dest, task_.Profile.WriteFlags, preSize, clean, temp_);
        error != 0) {
        data.NoteFailure(error, file.Dest, "creating");
        return false;
    }
    cleanedFolder_ = std::move(folder);
    index_ = index;
    return true;
}

int64_t TOpenDestination::Write(const char* buffer, int64_t count, TCopierData& data) const {
    const int64_t written = WriteDestData(temp_.Fd(), buffer, count);
    if (written != count)
        data.NoteFailure(WriteErrorCode(written), files_[static_cast<size_t>(index_)].Dest, "writing");
    return written;
}

std::optional<uint32_t> TOpenDestination::Finish(TCopierData& data) {
    const auto& file = files_[static_cast<size_t>(index_)];
    const int error = CommitDestTemp(temp_, file.Dest, file.LastWrite, file.Size, task_.Profile.Flush);
    Discard();
    if (error != 0) {
        data.NoteFailure(error, file.Dest, "renaming into place");
        return weCreateWrite;
    }
    if (task_.Profile.Verify && !VerifyCopy(file, data))
        return weVerify;
    return std::nullopt;
}

bool VerifyCopy(const TFileListRecord& file, TCopierData& data) {
    uint64_t source = 0, dest = 0;
    if (const auto r = platform::HashFileContent(file.Source, source); !r.Ok()) {
        data.NoteFailure(r.Code, file.Source, "reading for verification");
        return false;
    }
    if (const auto r = platform::HashFileContent(file.Dest, dest); !r.Ok()) {
        data.NoteFailure(r.Code, file.Dest, "reading for verification");
        return false;
    }
    if (source != dest) {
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
