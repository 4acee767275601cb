#include "operations/Undo.h"

#include "operations/Journal.h"
#include "operations/WriteGuard.h"
#include "platform/ContentHash.h"
#include "platform/FileCopy.h"
#include "platform/FileHash.h"
#include "platform/FileSave.h"
#include "platform/FileState.h"

#include <cerrno>
#include <functional>

namespace velmora {
namespace {

using journal::TEntry;
using journal::TEntryKind;
using journal::TFileFacts;

enum class TOutcome { Undone, Skipped, Refused };

struct TStep {
    TOutcome Outcome = TOutcome::Undone;
    std::string Reason; // why a file was refused
};

TStep Refused(std::string reason) {
    return TStep{TOutcome::Refused, std::move(reason)};
}

// What the file is now; none when nothing has its name.
platform::Result<std::optional<TFileFacts>> FactsNow(const TFilePlace& place, bool hash) {
    platform::Result<platform::TFileStamp> stamp = place.Folder->Stamp(place.Name);
    if (!stamp) {
        if (stamp.code() == ENOENT)
            return std::optional<TFileFacts>();
        return stamp.error();
    }
    TFileFacts facts{{stamp.value().Device, stamp.value().Inode}, stamp.value().Size, 0};
    if (hash) {
        platform::Result<uint64_t> h = platform::HashFileContent(place.Path());
        if (!h)
            return h.error();
        facts.Hash = h.value();
    }
    return std::optional<TFileFacts>(facts);
}

bool SameContent(const TFileFacts& a, const TFileFacts& b) {
    return a.Size == b.Size && a.Hash == b.Hash;
}

constexpr const char* DamagedText = "its bytes in the journal are damaged";

TStep Unreadable(const platform::Error& e) {
    return Refused("its bytes cannot be read from the journal: " + e.Text);
}

// Writes the kept bytes back through write, with the file kept first for the undo's own batch, then gives
// back the attributes.
TStep PutBack(const TEntry& e, const TFilePlace& place, TWriteGuard& guard,
              const std::function<platform::Result<void>()>& write) {
    if (auto kept = guard.BeforeChange(place); !kept)
        return Refused(kept.error().Text);
    platform::Result<void> written = write();
    // What was written is recorded before the times go back: reading it for its hash would touch them.
    guard.AfterChange(place);
    if (written)
        written = platform::RestoreAttributes(*place.Folder, place.Name, e.Attributes);
    if (!written)
        return Refused(written.error().Text);
    return {};
}

// A large file kept in a file of its own is copied back whole into place, never held in memory; it gets
// a new identity, as any copy does.
TStep UndoChangeKeptApart(const TBatch& batch, const TEntry& e, const TFilePlace& place, TWriteGuard& guard) {
    platform::Result<platform::TFolder> folder = platform::TFolder::Open(batch.Folder);
    if (!folder)
        return Unreadable(folder.error());
    const std::string kept = KeptApartName(e.Number);
    platform::Result<uint64_t> hash = platform::HashFileContent(folder.value().PathOf(kept));
    if (!hash)
        return Unreadable(hash.error());
    if (hash.value() != e.Before.Hash)
        return Refused(DamagedText);
    return PutBack(e, place, guard, [&] {
        return platform::CopyFileIntoPlace(folder.value(), kept, false, *place.Folder, place.Name,
                                           e.Before.Size, {}, true);
    });
}

// Gives a file rewritten or removed by the batch its bytes and attributes back.
TStep UndoChange(const TBatch& batch, const TEntry& e, TWriteGuard& guard) {
    platform::Result<TFilePlace> place = guard.Place(e.Path);
    if (!place)
        return Refused(place.error().Text);
    platform::Result<std::optional<TFileFacts>> now = FactsNow(place.value(), true);
    if (!now)
        return Refused(now.error().Text);
    const std::optional<TFileFacts>& is = now.value();
    if (e.After) {
        const std::optional<TFileFacts>& left = *e.After;
        if (left && !is)
            return Refused("removed since the batch");
        if (!left && is)
            return SameContent(*is, e.Before) ? TStep{TOutcome::Skipped, {}}
                                              : Refused("a file of that name was made since the batch");
        if (left && !SameContent(*is, *left))
            return SameContent(*is, e.Before) ? TStep{TOutcome::Skipped, {}}
                                              : Refused("changed since the batch");
    } else if (is && SameContent(*is, e.Before)) {
        // The batch ended before it changed this file.
        return TStep{TOutcome::Skipped, {}};
    }
    if (e.Offset < 0)
        return UndoChangeKeptApart(batch, e, place.value(), guard);
    platform::Result<std::string> bytes = ReadKeptBytes(batch, e.Offset, e.Before.Size);
    if (!bytes)
        return Unreadable(bytes.error());
    platform::TContentHash hash;
    hash.Add(bytes.value().data(), bytes.value().size());
    if (hash.Digest() != e.Before.Hash)
        return Refused(DamagedText);
    const TFilePlace& at = place.value();
    return PutBack(e, at, guard, [&] {
        return is ? platform::SaveFileInPlace(*at.Folder, at.Name, bytes.value())
                  : platform::WriteFileReplacing(*at.Folder, at.Name, bytes.value());
    });
}

// Removes a file the batch made, while it is what the batch made.
TStep UndoCreate(const TEntry& e, TWriteGuard& guard) {
    platform::Result<TFilePlace> place = guard.Place(e.Path);
    if (!place)
        return Refused(place.error().Text);
    platform::Result<std::optional<TFileFacts>> now = FactsNow(place.value(), true);
    if (!now)
        return Refused(now.error().Text);
    if (!now.value())
        return TStep{TOutcome::Skipped, {}};
    if (!SameContent(*now.value(), e.Before))
        return Refused("changed since the batch");
    if (auto kept = guard.BeforeChange(place.value()); !kept)
        return Refused(kept.error().Text);
    platform::Result<void> removed = place.value().Folder->Remove(place.value().Name);
    guard.AfterChange(place.value());
    if (!removed)
        return Refused(removed.error().Text);
    return {};
}

// Moves a file the batch moved back to its old name, while it is the file the batch moved.
TStep UndoRename(const TEntry& e, TWriteGuard& guard) {
    platform::Result<TFilePlace> from = guard.Place(e.Path);
    platform::Result<TFilePlace> to = guard.Place(e.NewPath);
    if (!from || !to)
        return Refused(!from ? from.error().Text : to.error().Text);
    platform::Result<std::optional<TFileFacts>> now = FactsNow(to.value(), false);
    if (!now)
        return Refused(now.error().Text);
    if (!now.value() || now.value()->Id != e.Before.Id || now.value()->Size != e.Before.Size)
        return Refused(e.NewPath + (now.value() ? " was changed since the batch" : " is gone"));
    if (from.value().Exists())
        return Refused("a file of that name was made since the batch");
    if (auto moved =
            to.value().Folder->Rename(to.value().Name, *from.value().Folder, from.value().Name, false);
        !moved)
        return Refused(moved.error().Text);
    from.value().Folder->Sync();
    guard.Renamed(to.value(), from.value());
    return {};
}

// Removes a folder the batch made, while it is that folder and holds nothing; the files the batch put in it
// went first, as the entries are undone last to first.
TStep UndoFolderMade(const TEntry& e, TWriteGuard& guard, TJournal* journal) {
    platform::Result<TFilePlace> place = guard.Place(e.Path);
    if (!place)
        return Refused(place.error().Text);
    const platform::TFolder& parent = *place.value().Folder;
    platform::Result<platform::TFolder> folder = parent.OpenFolder(place.value().Name);
    if (!folder)
        return folder.code() == ENOENT ? TStep{TOutcome::Skipped, {}} : Refused(folder.error().Text);
    if (folder.value().Id() != e.Before.Id)
        return Refused("another folder of that name was made since the batch");
    if (platform::Result<void> removed = parent.RemoveEmptyFolder(place.value().Name); !removed)
        return Refused(removed.code() == ENOTEMPTY || removed.code() == EEXIST
                           ? std::string("files were put in it since the batch")
                           : removed.error().Text);
    parent.Sync();
    if (journal)
        journal->FolderRemoved(e.Path);
    return {};
}

// Makes a folder an undo removed again, for the files that come back into it.
TStep UndoFolderRemoved(const TEntry& e, TWriteGuard& guard, TJournal* journal) {
    platform::Result<TFilePlace> place = guard.Place(e.Path);
    if (!place)
        return Refused(place.error().Text);
    const platform::TFolder& parent = *place.value().Folder;
    if (parent.OpenFolder(place.value().Name))
        return TStep{TOutcome::Skipped, {}};
    std::vector<platform::TMadeFolder> made;
    if (platform::Result<platform::TFolder> folder = parent.MakeFolder(place.value().Name, &made); !folder)
        return Refused(folder.error().Text);
    parent.Sync();
    for (const auto& m : made) {
        if (journal)
            journal->FolderMade(m);
    }
    return {};
}

TStep UndoEntry(const TBatch& batch, const TEntry& e, TWriteGuard& guard, TJournal* journal) {
    switch (e.Kind) {
    case TEntryKind::Changed:
        return UndoChange(batch, e, guard);
    case TEntryKind::Created:
        return UndoCreate(e, guard);
    case TEntryKind::Renamed:
        return UndoRename(e, guard);
    case TEntryKind::FolderMade:
        return UndoFolderMade(e, guard, journal);
    case TEntryKind::FolderRemoved:
        return UndoFolderRemoved(e, guard, journal);
    }
    return Refused("unknown record");
}

} // namespace

std::string SummaryLine(int changed, int skipped, int failed) {
    return "Changed: " + std::to_string(changed) + ", skipped: " + std::to_string(skipped) +
           ", failed: " + std::to_string(failed);
}

std::optional<TBatch> LastUndoableBatch(const std::vector<TBatch>& batches) {
    for (auto b = batches.rbegin(); b != batches.rend(); ++b) {
        if (!b->UndoneBy.empty())
            continue;
        platform::Result<journal::TManifest> m = ReadManifest(*b);
        if (m && m.value().Undoes.empty())
            return *b;
    }
    return std::nullopt;
}

platform::Result<TUndoSummary> UndoBatch(const TBatch& batch, const std::vector<TBatch>& batches,
                                         ICommandHost& host) {
    platform::Result<journal::TManifest> read = ReadManifest(batch);
    if (!read)
        return read.error();
    const journal::TManifest& m = read.value();
    if (TJournal* journal = host.Journal())
        journal->SetUndoes(batch.Name);
    TUndoSummary summary;
    {
        TWriteGuard guard(m.Folders, host);
        std::vector<std::string> files;
        for (const auto& e : m.Entries) {
            files.push_back(e.Path);
            if (!e.NewPath.empty())
                files.push_back(e.NewPath);
        }
        // The batch reached these files once, with the user's consent where it had to ask.
        guard.AllowOutside(files);
        for (auto e = m.Entries.rbegin(); e != m.Entries.rend(); ++e) {
            if (e->Untouched)
                continue;
            const TStep step = UndoEntry(batch, *e, guard, host.Journal());
            switch (step.Outcome) {
            case TOutcome::Undone:
                ++summary.Changed;
                host.Log(e->Path + " - undone");
                break;
            case TOutcome::Skipped:
                ++summary.Skipped;
                host.Log(e->Path + " - already as before, left as it is");
                break;
            case TOutcome::Refused:
                ++summary.Failed;
                host.Log(e->Path + " - not undone: " + step.Reason);
                host.Failed(e->Path, "not undone: " + step.Reason);
                break;
            }
        }
    }
    TJournal* journal = host.Journal();
    (void)MarkUndone(batch, journal && !journal->Batch().empty() ? journal->Batch() : std::string("-"));
    // Undoing an undo brings the batch it undid back.
    for (const auto& b : batches) {
        if (b.Name == m.Undoes)
            (void)MarkUndone(b, {});
    }
    host.Log("Undo of " + batch.Name + ": " + SummaryLine(summary.Changed, summary.Skipped, summary.Failed));
    return summary;
}

} // namespace velmora
