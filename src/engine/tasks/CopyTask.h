#pragma once

// The copy task record and what travels with it. Validation builds the tasks, planning fills their
// profiles, and the panel, its worker data and every worker thread each hold a copy of one task. The
// copies share one file list: the reading worker fills in each file's last-write time and the writing
// worker of the same task finds it there.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/progress/WorkerMessages.h"
#include "engine/settings/EngineSettings.h"
#include "platform/RawFile.h"

namespace tolva {

/// Profile flags as the task carries them: bypass the system cache, plain attributes.
inline constexpr uint32_t kFileFlagNoBuffering = 0x20000000u;
inline constexpr uint32_t kFileAttributeNormal = 0x00000080u;

/// One file of a task.
struct TFileListRecord {
    std::string Source;
    std::string Dest;
    int64_t Size = 0;               // of the source when validated
    int64_t ClusterPadding = 0;     // up to the next whole destination cluster
    int64_t SectorPadding = 0;      // up to the next multiple of ctSupposedSectorSize
    platform::FileTime LastWrite{}; // the source's, taken when a worker has read it
    /// With verification, the hash of the source's bytes as the reading worker read them
    /// (platform::TContentHash), for the writing worker to check the copy against; none until then.
    std::optional<uint64_t> SourceHash{};
    /// The source has holes that its copy is to keep (the task's settings keep them).
    bool Sparse = false;
    /// Of a Sparse source: its holes, found by the reading worker when it opens the source and before it
    /// hands on any of its bytes; the writing worker skips them instead of writing their zeros.
    std::vector<platform::TByteRange> Holes{};
};

/// A destination made as a further name of another file of the same task: its source is a name of a file
/// that an earlier source of the task names too, and the copy keeps them one file.
struct THardLink {
    std::string Existing; // the earlier file's destination
    std::string Dest;
};

using TFileListRecords = std::vector<TFileListRecord>;

/// A task's files in copy order, shared by every copy of the task: copying a TFileList copies the
/// reference, not the entries. Never resized after validation.
class TFileList {
public:
    TFileList() : records_(std::make_shared<TFileListRecords>()) {}

    size_t size() const { return records_->size(); }
    bool empty() const { return records_->empty(); }
    TFileListRecord& operator[](size_t i) const { return (*records_)[i]; }
    TFileListRecords::iterator begin() const { return records_->begin(); }
    TFileListRecords::iterator end() const { return records_->end(); }
    void push_back(TFileListRecord r) { records_->push_back(std::move(r)); }

    TFileListRecords& operator*() const { return *records_; }
    TFileListRecords* operator->() const { return records_.get(); }
    explicit operator bool() const { return records_ != nullptr; }
    /// Whether two lists are one shared list.
    bool SharesWith(const TFileList& other) const { return records_ == other.records_; }

private:
    std::shared_ptr<TFileListRecords> records_;
};

/// The least size of a destination that WriteBehind sends to the disk as soon as it is complete.
/// Smaller ones are left to the cache until the flush at the end: sent one by one, 20 000 files of 4 to
/// 64 KiB took 6.2 to 7.0 s where cp + sync took 5.6 s (4.9 to 6.0 s without), each a small write of its
/// own between the reads.
inline constexpr int64_t kWriteBehindLeast = 1024 * 1024;
/// How much of a large file a writer through the cache lets gather before it starts sending it to the
/// disk. Left until the file ended, a 2 GiB file reached the disk only at the final flush: 2.0 to 4.1 s
/// to durable on this machine's disk against 2.0 to 3.2 s sent on every 32 MiB.
inline constexpr int64_t kWriteBehindStep = 32 * 1024 * 1024;

/// How a task is to be copied; filled by planning.
struct TProfile {
    int32_t Mode = 0;       // 0 single-thread copier, 1 two-thread block copier
    int32_t BlockCount = 0; // blocks of a block copier; 1 for the single-thread copier; 0 for small files
    int32_t BlockSize = 0;  // bytes per block or of the single-thread buffer; 0 for small files
    bool Flush = false;     // flush every written file after the copy (small-files task)
    int32_t FileSizeOnCreate = 0; // 1 = create destinations at Size + SectorPadding, 0 = empty
    int32_t UseM2 = 0;            // with Mode 1: 1 = block copier M2, 0 = block copier M
    uint32_t ReadFlags = 0;
    uint32_t WriteFlags = 0;
    /// Read every finished destination back past the cache and compare it with its source; a
    /// difference fails the file.
    bool Verify = false;
    /// Flush the destination's file system once when the last file is in place, before the task
    /// reports it: the data of every file is then on the disk when the task succeeds.
    bool SyncAtEnd = false;
    /// Start writing each finished destination of 1 MiB or more to the disk at once (writes through the
    /// system cache), so that the disk works while the next files are read and the flush at the end
    /// finds little left; smaller ones wait for that flush.
    bool WriteBehind = false;
};

/// One copy task, copied by value between its holders; FileList is shared.
struct TFileCopyTask {
    TProfile Profile;
    TFileList FileList;
    int32_t TaskId = 0;      // index among the validated tasks, later the id that ties the task to its panel
    TPanelWnd PanelWnd;      // where the workers report; set by the panel's Start
    int64_t StartTicks = 0;  // tick count when the panel started the copy
    int64_t TotalSize = 0;   // sum of the files' sizes
    int64_t WholeBlocks = 0; // block fills of a block copy; 0 when not computed
    std::string SourceRoot;  // folder common to the sources
    std::string DestRoot;    // folder common to the destinations
    bool SmallFiles = false; // every file below ctDontLessThan, copied file by file
    int32_t ErrorCode = 0;   // worker error number of the first failure of a two-thread copy
    /// The settings the task was validated and planned with; planning may raise its sector size to
    /// the page size, and the copiers align to what it leaves.
    EngineSettings Settings;
    /// For tests: called on the writing thread with the path of a finished copy's temporary file and
    /// the file's index, before the copy is verified and renamed into place, so that a test can spoil
    /// the copy the way a failing disk or cable would.
    std::function<void(const std::string& tempPath, int index)> CopyWrittenHook;
    /// Made once every file of the task is in place, in this order.
    std::vector<THardLink> HardLinks;
};

/// Bytes read from a file's source and written into its destination so far.
struct TJournalEntry {
    int64_t ReadBytes = 0;
    int64_t WrittenBytes = 0;
};
/// One entry per file of a task's FileList, in the same order.
using TJournal = std::vector<TJournalEntry>;

/// One piece of a buffer or block: which file, where in the memory, how long (padding included).
struct TBlockPiece {
    int32_t FileIndex = 0;
    int32_t Offset = 0;
    int32_t Length = 0;
};
using TBlockInfo = std::vector<TBlockPiece>;

} // namespace tolva
