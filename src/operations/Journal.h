#pragma once

// The journal of a write command: before the command changes a file, the file's bytes and attributes are
// kept in a batch of the journal and flushed to disk, so that the whole batch can be undone later, even
// after a crash in its middle. A batch is one folder beneath the journal's folder, named after the time it
// began (they sort in the order they were made):
//
//   <journal>/20261218T013045.123Z-4242/manifest   the records of JournalManifest.h
//   <journal>/20261218T013045.123Z-4242/data       the kept bytes, one file after another
//   <journal>/20261218T013045.123Z-4242/undone     the name of the batch that undid this one, if any
//
// A command that changes nothing makes no batch.

#include "operations/JournalManifest.h"
#include "platform/FolderHandle.h"
#include "platform/RawFile.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

/// How much of the journal is kept. The last batch is kept whatever its age and size.
struct TJournalLimits {
    int64_t MaxAgeDays = 30;
    int64_t MaxBytes = int64_t(1) << 30;
};

/// The limits as the settings file (vlm.ini) keeps them, in its section [Journal]: MaxAgeDays (days) and
/// MaxSizeMiB (MiB). A missing key or one below 1 gives the default.
TJournalLimits ReadJournalLimits(const std::string& iniFile);

/// The journal's folder: "journal" in the programs' state folder.
std::string JournalFolder();

class TJournal {
public:
    /// A batch of command (its name and arguments, as the user gave them) in the journal folder; nothing is
    /// written before the first change. Without keep nothing is ever written: the changes are only counted
    /// (a run told to keep no journal still says what it changed).
    TJournal(std::string folder, std::string command, TJournalLimits limits = {}, bool keep = true);
    /// Finish.
    ~TJournal();
    TJournal(const TJournal&) = delete;
    TJournal& operator=(const TJournal&) = delete;

    /// The folders the command processes, for the undo to reach its files through.
    void AddFolders(const std::vector<std::string>& folders);
    /// The batch undoes the batch named so.
    void SetUndoes(const std::string& batch);

    /// The files the command will probably change, in the order it will reach them. They are kept in groups,
    /// each group flushed to disk once, before the first of them changes: one flush per file would cost more
    /// than the command's own writes. The folders must outlive the journal's use of them.
    void Expect(const platform::TFolder& folder, std::string_view name);

    /// The file name in folder is about to be rewritten or removed: its bytes and attributes go into the
    /// batch and onto the disk first, with those of the next files expected. A file already kept in this
    /// batch is kept once, unless it changed since (another program wrote it in between). A file that cannot
    /// be kept must not be changed: the error says why.
    platform::Result<void> BeforeChange(const platform::TFolder& folder, std::string_view name);
    /// The command has rewritten or removed the file kept by BeforeChange: what it left is recorded.
    void AfterChange(const platform::TFolder& folder, std::string_view name);
    /// The command made the file.
    void Created(const platform::TFolder& folder, std::string_view name);
    /// The command made the folder (with nothing in it yet).
    void FolderMade(const platform::TMadeFolder& folder);
    /// The command (an undo) removed the empty folder at path.
    void FolderRemoved(const std::string& path);
    /// The command moved a file as it was from one name to another.
    void Renamed(const platform::TFolder& from, std::string_view fromName, const platform::TFolder& to,
                 std::string_view toName);

    /// Ends the batch ("done" recorded) and prunes the journal. Called once; later calls do nothing.
    void Finish();

    /// The batch's name; empty while nothing was recorded.
    const std::string& Batch() const { return batch_; }
    /// The files the batch changed, made or moved so far.
    int Changes() const { return static_cast<int>(changed_.size()); }
    /// A batch that could not be written: the error of its first failure.
    const platform::Result<void>& Outcome() const { return outcome_; }

private:
    struct TExpected {
        const platform::TFolder* Folder;
        std::string Name;
    };
    struct TKept {
        int Number = 0;
        platform::TFileStamp Stamp;
        bool Changed = false; // an "after" record was written
    };
    /// Reads the file and adds its bytes and record to the pending group; false when there is no file.
    platform::Result<bool> Keep(const platform::TFolder& folder, std::string_view name, std::string& records);
    /// The bytes of a large file (stamp read, e numbered): copied whole into a file of its own in the batch's
    /// folder; e and stamp receive what was kept.
    platform::Result<void> KeepApart(const platform::TFolder& folder, std::string_view name,
                                     journal::TEntry& e, platform::TFileStamp& stamp);
    /// Numbers the entry of a file made, moved or removed by the command and appends its record; changed
    /// is the path it counts as changed.
    void Record(journal::TEntry& e, const std::string& changed,
                std::string (*record)(const journal::TEntry&));
    platform::Result<void> Open();
    platform::Result<void> Append(const std::string& record, bool flush);

    std::string folder_;
    std::string command_;
    TJournalLimits limits_;
    bool keep_;
    std::vector<std::string> folders_;
    std::string undoes_;
    std::string batch_;
    platform::FileHandle manifest_ = platform::kInvalidFile;
    platform::FileHandle data_ = platform::kInvalidFile;
    int64_t dataSize_ = 0;
    int next_ = 1;
    std::map<std::string, TKept> kept_; // by path: the last "before" record of the file
    std::vector<TExpected> expected_;
    size_t nextExpected_ = 0;
    std::set<std::string> changed_; // the paths changed, made or moved to
    bool finished_ = false;
    platform::Result<void> outcome_;
};

} // namespace velmora
