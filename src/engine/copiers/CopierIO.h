#pragma once

// Reading and writing steps that the single-thread copier and both block copiers share.
//
// Every read and write of a copier starts at a sector multiple of its memory and of the file and
// moves a sector multiple, so that files opened past the system cache can be used; only a file's
// last read may return less than it asked for.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/copiers/CopierData.h"
#include "engine/progress/WorkerMessages.h"
#include "platform/ContentHash.h"
#include "platform/RawFile.h"
#include "platform/TempFiles.h"

namespace tolva::copier {

/// The sector size the copiers of a task align to: its ctSupposedSectorSize as planning leaves it.
int64_t SectorSize(const TFileCopyTask& task);

/// remaining rounded up to a whole number of sectors.
int64_t RoundUpToSector(int64_t remaining, int64_t sector);

/// Whether copy memory of size bytes holds at least one sector and whole sectors only; a buffer or
/// block that does not would never fill, or would move parts of sectors.
bool HoldsWholeSectors(int64_t size, int64_t sector);

/// Reads up to want bytes of a source of which remaining bytes are still to come.
/// Returns the bytes that belong to the file (never more than remaining: whether a source grew since
/// it was measured is told by its length once its measured end is read, TSourceCursor). A source that
/// ends before remaining bytes have come, while the read could have brought them, has shrunk since it
/// was measured: that is a failure too, with error code 0, because copying on would leave a destination
/// shorter than its recorded size.
platform::Result<int64_t> ReadSourceData(platform::FileHandle h, char* buffer, int64_t want,
                                         int64_t remaining);

/// Writes count bytes; the bytes written. A write that stops short has filled the disk.
platform::Result<int64_t> WriteDestData(platform::FileHandle h, const char* buffer, int64_t count);

/// The sources of a task's files as a reading thread meets them: one open at a time, in list order.
class TSourceCursor {
public:
    explicit TSourceCursor(TCopierData& data) : data_(data), files_(*data.Task().FileList) {
        if (data.Task().Profile.Verify)
            hash_.emplace();
    }
    ~TSourceCursor() { Close(); }
    TSourceCursor(const TSourceCursor&) = delete;
    TSourceCursor& operator=(const TSourceCursor&) = delete;

    /// Closes the open source and opens the next file's with the task's ReadFlags. The stop number,
    /// with the failure noted in the data, when the source cannot be opened (weOpenRead), or when it
    /// measured empty and holds data all the same, as a file of /proc or /sys does (weRead).
    std::optional<uint32_t> OpenNext();
    /// Closes the open source, if any.
    void Close();

    /// The file whose source is (or was last) open; -1 before the first.
    int Index() const { return index_; }
    bool IsLastFile() const { return index_ == static_cast<int>(files_.size()) - 1; }
    const TFileListRecord& File() const { return files_[static_cast<size_t>(index_)]; }

    /// Reads from the open source as ReadSourceData does; a failure is noted in the data. The read that
    /// reaches the file's measured end looks at the file: its last-write time goes into the file's
    /// LastWrite entry, where the writer finds it when it finishes the destination, and a length other
    /// than the measured one (a source that grew or shrank) fails with both sizes named.
    int64_t Read(char* buffer, int64_t want, int64_t remaining) const;

private:
    bool CheckEmpty() const;
    bool CheckEnd() const;
    void KeepHash() const;
    void NoteSizeChange(int64_t now) const;
    // ReadSourceData, with the holes of a sparse source moved past instead of read (and hashed as zeros).
    platform::Result<int64_t> ReadAroundHoles(char* buffer, int64_t want, int64_t remaining) const;

    TCopierData& data_;
    TFileListRecords& files_;
    int index_ = -1;
    platform::FileHandle handle_ = platform::kInvalidFile;
    // With verification: the hash of the open source's bytes read so far, kept in the file's SourceHash
    // once its end is read, so that the copy is checked without reading the source again.
    mutable std::optional<platform::TContentHash> hash_;
};

/// The destination a writing thread has created and not yet finished: the only file that a stop
/// removes. It is written under a temporary name in the destination's folder and renamed over the
/// destination only once complete, so that a stop, a failure or a killed process leaves whatever
/// was there before under the destination's name, never a part of the copy.
class TOpenDestination {
public:
    explicit TOpenDestination(const TFileCopyTask& task) : task_(task), files_(*task.FileList) {}
    TOpenDestination(const TOpenDestination&) = delete;
    TOpenDestination& operator=(const TOpenDestination&) = delete;

    bool IsOpen() const { return temp_.Fd() >= 0; }

    /// Creates the Dest of file index with the task's WriteFlags, sized ahead to Size + SectorPadding
    /// when FileSizeOnCreate is 1. False, with the failure noted in data, when it cannot be created.
    bool Create(int index, TCopierData& data);
    /// Writes to the open destination as WriteDestData does. A short write is noted in data as a
    /// failure, and so is a system error.
    int64_t Write(const char* buffer, int64_t count, TCopierData& data);
    /// Gives the destination its source's last-write time, cuts the padding off and flushes it when the
    /// task flushes, then renames it over the destination's name, and from then on it stays, whatever
    /// happens to the task. With the task's Verify the copy is proven first, under its temporary name:
    /// copies wait, their writing started, until a batch of them (kVerifyBatchBytes or
    /// kVerifyBatchFiles, or the task's last file) is complete; the batch is then read back past the
    /// cache by several readers at once while the next batch is written, each copy compared with its
    /// source's hash, and placed in list order. The stop number, with the failure noted in data, when a step
    /// fails (weCreateWrite) or a copy differs (weVerify); that copy and the ones waiting after it are
    /// removed and their destinations' old files stay. A stop removes the copies still waiting too.
    std::optional<uint32_t> Finish(TCopierData& data);
    /// Removes the unfinished destination; nothing when none is open.
    void Discard();

private:
    struct TWaitingCopy {
        platform::TTempFile Temp;
        int Index = -1;
    };
    // A batch of copies being read back in the background while the next batch is written.
    struct TProvingBatch {
        std::vector<TWaitingCopy> Copies;
        std::vector<platform::Result<uint64_t>> Hashes;
        std::atomic<size_t> Next{0};
        std::vector<std::jthread> Readers; // last, so that they are joined before the copies go
    };
    // Starts reading the waiting copies back, as the batch being proven.
    void StartProving();
    // Waits for the batch being proven, if any, and places its copies in order.
    std::optional<uint32_t> EndProving(TCopierData& data);
    // Gives a complete copy its attributes and renames it over its destination.
    std::optional<uint32_t> Place(platform::TTempFile& temp, int index, TCopierData& data);
    // Writes the bytes that fall outside the file's holes and moves past the others.
    platform::Result<int64_t> WriteAroundHoles(const char* buffer, int64_t count);

    const TFileCopyTask& task_;
    const TFileListRecords& files_;
    int index_ = -1;
    int64_t written_ = 0;      // bytes written into the open destination
    bool presized_ = false;    // the open destination was created at its length ahead
    bool skippedHole_ = false; // a hole of a sparse source was moved past instead of written
    size_t nextHole_ = 0;      // the first of the file's holes that does not end before the bytes written
    platform::TTempFile temp_;
    std::string cleanedFolder_;         // the folder whose leftovers were removed last
    std::vector<TWaitingCopy> waiting_; // complete copies that wait for their check, in list order
    int64_t waitingBytes_ = 0;
    std::unique_ptr<TProvingBatch> proving_;
};

/// How much a batch of copies waiting for their check holds at most: enough that the disk writes them
/// together and the read-back has many files to read at once, little enough that a stop loses little.
inline constexpr int64_t kVerifyBatchBytes = 64 * 1024 * 1024;
inline constexpr size_t kVerifyBatchFiles = 256;
/// How many copies of a batch are read back at once.
inline constexpr int kVerifyReaders = 8;

/// After the task's last file is in place: makes the task's hard links (MakeHardLinks). The stop number
/// weCreateWrite, with the failure noted in data, when one cannot be made.
std::optional<uint32_t> LinkTaskFiles(TCopierData& data);

/// After the task's last file is in place: makes its hard links (LinkTaskFiles), then with the profile's
/// SyncAtEnd, writes the destinations' file systems to the disk, so that the task reports success only for
/// data that is there. The stop number weCreateWrite, with the failure noted in data, when the flush fails.
std::optional<uint32_t> FinishTask(TCopierData& data);

/// Whether a copy whose content hashed to copy (HashFileContent) holds its source's bytes, by the source's
/// hash taken while it was read where there is one, otherwise by the source read again; otherwise the
/// failure is noted in data, naming the file's destination.
bool CheckCopy(const TFileListRecord& file, const platform::Result<uint64_t>& copy, TCopierData& data);

/// Reads the copy of file at copyPath (its temporary file, or its destination) back past the cache and
/// compares it with its source: with the source's hash taken while it was read where there is one,
/// otherwise with the source read again. True when they hold the same bytes; otherwise the failure is
/// noted in data, naming the file's destination.
bool VerifyCopy(const TFileListRecord& file, const std::string& copyPath, TCopierData& data);
/// The same for the destination itself.
bool VerifyCopy(const TFileListRecord& file, TCopierData& data);

/// Reports to the task's panel; a task without a panel (no port) reports nothing.
void PostTo(const TPanelWnd& port, uint32_t msg, uint32_t wParam, uint32_t lParam);
void SendTo(const TPanelWnd& port, uint32_t msg, uint32_t wParam, uint32_t lParam);

/// Milliseconds of a steady clock, for the writers' progress intervals.
int64_t NowMs();

/// How often a writer reports the bytes written into its file at most. The panel formats its texts at
/// each report: one per piece of 20 000 small files kept the main thread busy for a quarter of the copy.
inline constexpr int64_t kProgressIntervalMs = 500;

} // namespace tolva::copier
