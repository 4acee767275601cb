#pragma once

// The manifest of one batch of the journal: what a command was, when it ran, the folders it processed and,
// per file, what it was before the command changed it and what the command left. One record per line,
// appended as the command goes, so that a batch cut short by a crash still reads up to its last change:
//
//   velmora-journal 1
//   command <text>            time <UTC, ISO 8601>          folder <path> (one per folder)
//   undoes <batch>            (a batch that undid another one)
//   before <n> <path> <facts> <mode> <owner> <group> <accessed> <modified> <offset> <xattrs>
//   after <n> <facts>         (what the command left of file n; "-" facts: it is gone; "=": the command
//                             did not change it after all)
//   created <n> <path> <facts>
//   renamed <n> <path> <new path> <facts>
//   folder-made <n> <path> <facts>  (a folder the command made; size and hash 0)
//   folder-removed <n> <path>  (an empty folder an undo removed)
//   done
//
// Fields are separated by tabs; texts have "%", tab and line breaks written as %25, %09, %0A, %0D.
// <facts> is "device:inode size hash" (the hash as 16 hex digits); times are "seconds.nanoseconds"; the
// bytes of a file recorded "before" lie at <offset> in the batch's data file, size bytes long, or with the
// offset -1 in a file of their own in the batch's folder, "kept-<n>".

#include "platform/FileState.h"
#include "platform/FolderHandle.h"
#include "platform/Result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora::journal {

/// What tells one state of a file from another.
struct TFileFacts {
    platform::TFileId Id;
    int64_t Size = 0;
    uint64_t Hash = 0;
    friend bool operator==(const TFileFacts&, const TFileFacts&) = default;
};

enum class TEntryKind {
    Changed,      // rewritten or removed: its bytes and attributes were kept first
    Created,      // made by the command (a copy, a map under a new name)
    Renamed,      // moved to a new name as it was (an image renamed with its map)
    FolderMade,   // a folder made by the command (a copy's target folder)
    FolderRemoved // an empty folder removed by an undo
};

struct TEntry {
    int Number = 0;
    TEntryKind Kind = TEntryKind::Changed;
    std::string Path;                     // where the file was (Changed, Renamed) or was made (Created)
    std::string NewPath;                  // Renamed: where it went
    TFileFacts Before;                    // Changed, Renamed: what it was; Created: what was made
    platform::TFileAttributes Attributes; // Changed
    int64_t Offset = 0;                   // Changed: where its bytes lie in the data file
    // What the command left (Changed): facts, or none when the file is gone; not set when the batch ended
    // before the change was recorded.
    std::optional<std::optional<TFileFacts>> After;
    bool Untouched = false; // Changed: kept ahead, but the command did not change it
};

struct TManifest {
    std::string Command;
    std::string Time;
    std::vector<std::string> Folders;
    std::string Undoes;
    std::vector<TEntry> Entries;
    bool Complete = false;
};

std::string HeaderRecord(const std::string& command, const std::string& time);
std::string FolderRecord(const std::string& folder);
std::string UndoesRecord(const std::string& batch);
std::string BeforeRecord(const TEntry& entry);
std::string AfterRecord(int number, const std::optional<TFileFacts>& after);
std::string UntouchedRecord(int number);
std::string CreatedRecord(const TEntry& entry);
std::string RenamedRecord(const TEntry& entry);
std::string FolderMadeRecord(const TEntry& entry);
std::string FolderRemovedRecord(const TEntry& entry);
std::string DoneRecord();

/// Reads a manifest; a last line cut short by a crash is left out. Anything else malformed fails.
platform::Result<TManifest> ParseManifest(const std::string& text);

} // namespace velmora::journal
