#include "operations/Journal.h"

#include "operations/JournalStore.h"
#include "platform/AppPaths.h"
#include "platform/ContentHash.h"
#include "platform/FileCopy.h"
#include "platform/FileHash.h"
#include "platform/FileState.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/Process.h"

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace velmora {
namespace {

using journal::TFileFacts;

// How many files one flush of the journal keeps at most, the one about to change and those expected next.
constexpr int kKeptPerFlush = 256;

// The settings section of the journal's limits.
constexpr const char* JournalSection = "Journal";

// Files up to this size are hashed from memory; larger ones (images) from the disk, never held whole.
constexpr int64_t kHashInMemory = int64_t(1) << 20;

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string IsoTime(int64_t ms) {
    // The batch's name holds the time already; the manifest says it the way people read it.
    const std::string name = BatchName(ms / 1000, static_cast<int>(ms % 1000), 0);
    return name.substr(0, 4) + "-" + name.substr(4, 2) + "-" + name.substr(6, 2) + "T" + name.substr(9, 2) +
           ":" + name.substr(11, 2) + ":" + name.substr(13, 2) + name.substr(15, 5);
}

uint64_t HashOf(std::string_view bytes) {
    platform::TContentHash hash;
    hash.Add(bytes.data(), bytes.size());
    return hash.Digest();
}

TFileFacts FactsOf(const platform::TFileStamp& stamp, uint64_t hash) {
    return TFileFacts{{stamp.Device, stamp.Inode}, stamp.Size, hash};
}

// What the file is now; none when nothing has the name. Large files (images) are hashed from the disk
// without being held in memory.
platform::Result<std::optional<TFileFacts>> CurrentFacts(const platform::TFolder& folder,
                                                         std::string_view name, bool hash) {
    platform::Result<platform::TFileStamp> stamp = folder.Stamp(name);
    if (!stamp) {
        if (stamp.code() == ENOENT)
            return std::optional<TFileFacts>();
        return stamp.error();
    }
    uint64_t digest = 0;
    if (hash && stamp.value().Size <= kHashInMemory) {
        // A map file just written is in the cache: read from there rather than from the disk.
        std::string bytes;
        platform::TFileStamp read;
        if (auto got = folder.ReadFile(name, bytes, &read); !got)
            return got.error();
        digest = HashOf(bytes);
        return std::optional<TFileFacts>(FactsOf(read, digest));
    }
    if (hash) {
        platform::Result<uint64_t> h = platform::HashFileContent(folder.PathOf(name));
        if (!h)
            return h.error();
        digest = h.value();
    }
    return std::optional<TFileFacts>(FactsOf(stamp.value(), digest));
}

// Writes every byte; a disk that takes none (full) fails rather than being asked forever.
platform::Result<void> WriteAll(platform::FileHandle file, std::string_view bytes) {
    for (size_t done = 0; done < bytes.size();) {
        platform::Result<int64_t> n =
            platform::WriteFile(file, bytes.data() + done, static_cast<int64_t>(bytes.size() - done));
        if (!n)
            return n.error();
        if (n.value() == 0)
            return platform::Error{ENOSPC, {}, "the journal's disk takes no more"};
        done += static_cast<size_t>(n.value());
    }
    return {};
}

} // namespace

TJournalLimits ReadJournalLimits(const std::string& iniFile) {
    const platform::IniFile ini(iniFile);
    TJournalLimits limits;
    const int64_t days = ini.ReadInteger(JournalSection, "MaxAgeDays", 0);
    const int64_t mib = ini.ReadInteger(JournalSection, "MaxSizeMiB", 0);
    if (days >= 1)
        limits.MaxAgeDays = days;
    if (mib >= 1)
        limits.MaxBytes = mib << 20;
    return limits;
}

std::string JournalFolder() {
    return platform::JoinPath(platform::StateDir(), "journal");
}

TJournal::TJournal(std::string folder, std::string command, TJournalLimits limits, bool keep)
    : folder_(std::move(folder)), command_(std::move(command)), limits_(limits), keep_(keep) {}

TJournal::~TJournal() {
    Finish();
}

void TJournal::AddFolders(const std::vector<std::string>& folders) {
    for (const auto& f : folders) {
        if (std::find(folders_.begin(), folders_.end(), f) != folders_.end())
            continue;
        folders_.push_back(f);
        if (!batch_.empty())
            (void)Append(journal::FolderRecord(f), false);
    }
}

void TJournal::SetUndoes(const std::string& batch) {
    undoes_ = batch;
}

platform::Result<void> TJournal::Open() {
    if (!batch_.empty())
        return outcome_;
    if (auto made = platform::MakeDirs(folder_); !made)
        return outcome_ = made;
    const int64_t ms = NowMs();
    std::string name = BatchName(ms / 1000, static_cast<int>(ms % 1000), platform::CurrentProcessId());
    std::string dir = platform::JoinPath(folder_, name);
    // Two batches of one process within a millisecond: the second gets a number.
    for (int n = 2; platform::PathExists(dir); ++n)
        dir = platform::JoinPath(folder_, name + "-" + std::to_string(n));
    if (auto made = platform::MakeDirs(dir); !made)
        return outcome_ = made;
    platform::Result<platform::FileHandle> manifest =
        platform::CreateForWriting(platform::JoinPath(dir, ManifestFileName), false);
    if (!manifest)
        return outcome_ = manifest.error();
    manifest_ = manifest.value();
    platform::Result<platform::FileHandle> data =
        platform::CreateForWriting(platform::JoinPath(dir, DataFileName), false);
    if (!data)
        return outcome_ = data.error();
    data_ = data.value();
    batch_ = platform::PathName(dir);
    std::string head = journal::HeaderRecord(command_, IsoTime(ms));
    for (const auto& f : folders_)
        head += journal::FolderRecord(f);
    if (!undoes_.empty())
        head += journal::UndoesRecord(undoes_);
    return Append(head, true);
}

platform::Result<void> TJournal::Append(const std::string& record, bool flush) {
    if (!outcome_)
        return outcome_;
    if (auto written = WriteAll(manifest_, record); !written)
        return outcome_ = written;
    if (flush) {
        if (auto flushed = platform::FlushToDisk(manifest_); !flushed)
            return outcome_ = flushed;
    }
    return {};
}

void TJournal::Expect(const platform::TFolder& folder, std::string_view name) {
    if (keep_)
        expected_.push_back({&folder, std::string(name)});
}

platform::Result<bool> TJournal::Keep(const platform::TFolder& folder, std::string_view name,
                                      std::string& records) {
    journal::TEntry e;
    e.Kind = journal::TEntryKind::Changed;
    e.Path = folder.PathOf(name);
    std::string bytes;
    platform::TFileStamp stamp;
    // One open tells the size, the attributes and, below kKeptApartFrom, the bytes.
    if (auto read = platform::ReadFileState(folder, name, bytes, stamp, e.Attributes, kKeptApartFrom);
        !read) {
        // Nothing to keep of a file that is not there yet: what the command makes is recorded afterwards.
        if (read.code() == ENOENT)
            return false;
        return read.error();
    }
    if (auto opened = Open(); !opened)
        return opened.error();
    e.Number = next_++;
    if (stamp.Size >= kKeptApartFrom) {
        if (auto kept = KeepApart(folder, name, e, stamp); !kept)
            return kept.error();
    } else {
        e.Before = FactsOf(stamp, HashOf(bytes));
        e.Offset = dataSize_;
        if (auto written = WriteAll(data_, bytes); !written) {
            outcome_ = written;
            return written.error();
        }
        dataSize_ += static_cast<int64_t>(bytes.size());
    }
    auto kept = kept_.find(e.Path);
    if (kept != kept_.end() && !kept->second.Changed)
        records += journal::UntouchedRecord(kept->second.Number); // superseded by what the file is now
    kept_[e.Path] = TKept{e.Number, stamp, false};
    records += journal::BeforeRecord(e);
    return true;
}

platform::Result<void> TJournal::KeepApart(const platform::TFolder& folder, std::string_view name,
                                           journal::TEntry& e, platform::TFileStamp& stamp) {
    platform::Result<platform::TFolder> batch = platform::TFolder::Open(platform::JoinPath(folder_, batch_));
    if (!batch)
        return batch.error();
    const std::string kept = KeptApartName(e.Number);
    // Flushed by the copy itself: the record written after it must always find it.
    if (auto copied = platform::CopyFileIntoPlace(folder, name, false, batch.value(), kept, -1, {}, true);
        !copied)
        return copied.error();
    platform::Result<uint64_t> hash = platform::HashFileContent(batch.value().PathOf(kept));
    if (!hash)
        return hash.error();
    // What was kept is what the undo gives back: its size, should the file have grown while it was copied.
    stamp.Size = platform::RegularFileSize(batch.value().PathOf(kept));
    e.Before = FactsOf(stamp, hash.value());
    e.Offset = -1;
    return {};
}

platform::Result<void> TJournal::BeforeChange(const platform::TFolder& folder, std::string_view name) {
    if (!keep_)
        return {};
    const std::string path = folder.PathOf(name);
    if (auto kept = kept_.find(path); kept != kept_.end()) {
        platform::Result<platform::TFileStamp> now = folder.Stamp(name);
        if (!now || now.value() == kept->second.Stamp)
            return {};
    }
    const auto failed = [&path](const platform::Error& e) {
        return platform::Error{e.Code, path, "cannot be kept in the journal: " + e.Text};
    };
    std::string records;
    if (auto kept = Keep(folder, name, records); !kept)
        return failed(kept.error());
    // The next files expected go with it, so that one flush serves them all.
    for (int more = 0; more < kKeptPerFlush && nextExpected_ < expected_.size(); ++nextExpected_) {
        const TExpected& next = expected_[nextExpected_];
        if (kept_.count(next.Folder->PathOf(next.Name)) != 0)
            continue;
        // One that cannot be read now is tried again, alone, when its turn comes.
        if (auto kept = Keep(*next.Folder, next.Name, records); kept && kept.value())
            ++more;
        else if (!outcome_)
            return failed(outcome_.error());
    }
    if (records.empty())
        return {};
    // The bytes first: a record on disk always finds its bytes there.
    if (auto flushed = platform::FlushToDisk(data_); !flushed) {
        outcome_ = flushed;
        return failed(flushed.error());
    }
    if (auto appended = Append(records, true); !appended)
        return failed(appended.error());
    return {};
}

void TJournal::AfterChange(const platform::TFolder& folder, std::string_view name) {
    const std::string path = folder.PathOf(name);
    if (!keep_) {
        changed_.insert(path);
        return;
    }
    auto kept = kept_.find(path);
    if (kept == kept_.end()) {
        Created(folder, name);
        return;
    }
    platform::Result<std::optional<TFileFacts>> now = CurrentFacts(folder, name, true);
    // What cannot be looked at now stays unrecorded: the undo then compares with the bytes kept.
    if (!now)
        return;
    changed_.insert(path);
    kept->second.Changed = true;
    // What it is now, so that a second change in this batch keeps nothing more.
    if (platform::Result<platform::TFileStamp> stamp = folder.Stamp(name))
        kept->second.Stamp = stamp.value();
    (void)Append(journal::AfterRecord(kept->second.Number, now.value()), false);
}

void TJournal::Created(const platform::TFolder& folder, std::string_view name) {
    if (!keep_) {
        changed_.insert(folder.PathOf(name));
        return;
    }
    platform::Result<std::optional<TFileFacts>> now = CurrentFacts(folder, name, true);
    if (!now || !now.value())
        return;
    journal::TEntry e;
    e.Kind = journal::TEntryKind::Created;
    e.Path = folder.PathOf(name);
    e.Before = *now.value();
    Record(e, e.Path, journal::CreatedRecord);
}

void TJournal::FolderMade(const platform::TMadeFolder& folder) {
    if (!keep_)
        return;
    journal::TEntry e;
    e.Kind = journal::TEntryKind::FolderMade;
    e.Path = folder.Path;
    e.Before.Id = folder.Id;
    Record(e, e.Path, journal::FolderMadeRecord);
}

void TJournal::FolderRemoved(const std::string& path) {
    if (!keep_) {
        changed_.insert(path);
        return;
    }
    journal::TEntry e;
    e.Kind = journal::TEntryKind::FolderRemoved;
    e.Path = path;
    Record(e, path, journal::FolderRemovedRecord);
}

void TJournal::Renamed(const platform::TFolder& from, std::string_view fromName, const platform::TFolder& to,
                       std::string_view toName) {
    if (!keep_) {
        changed_.insert(to.PathOf(toName));
        return;
    }
    // A file moved as it was is known by its identity and size: its bytes are not read again.
    platform::Result<std::optional<TFileFacts>> now = CurrentFacts(to, toName, false);
    if (!now || !now.value())
        return;
    journal::TEntry e;
    e.Kind = journal::TEntryKind::Renamed;
    e.Path = from.PathOf(fromName);
    e.NewPath = to.PathOf(toName);
    e.Before = *now.value();
    Record(e, e.NewPath, journal::RenamedRecord);
}

void TJournal::Record(journal::TEntry& e, const std::string& changed,
                      std::string (*record)(const journal::TEntry&)) {
    if (!Open())
        return;
    e.Number = next_++;
    changed_.insert(changed);
    (void)Append(record(e), false);
}

void TJournal::Finish() {
    if (finished_)
        return;
    finished_ = true;
    if (batch_.empty())
        return;
    std::string untouched;
    for (const auto& [path, kept] : kept_) {
        if (!kept.Changed)
            untouched += journal::UntouchedRecord(kept.Number);
    }
    (void)Append(untouched + journal::DoneRecord(), true);
    (void)platform::CloseFile(manifest_);
    (void)platform::CloseFile(data_);
    manifest_ = data_ = platform::kInvalidFile;
    PruneJournal(folder_, limits_, NowMs() / 1000);
}

} // namespace velmora
