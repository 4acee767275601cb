#include "operations/SaveBatch.h"

#include "mapfiles/MapSave.h"
#include "operations/RowSave.h"
#include "platform/FileSave.h"

#include <utility>

namespace velmora {

TSaveBatch::TSaveBatch(TWriteGuard& guard, TSaved saved, std::size_t groupSize)
    : guard_(guard), saved_(std::move(saved)), groupSize_(groupSize) {}

platform::Result<void> TSaveBatch::Add(TMapRow& row) {
    if (auto held = RequireHeldLines(row); !held)
        return held;
    const platform::TFileId id{row.Data.Stamp.Device, row.Data.Stamp.Inode};
    // A file added a second time (under another spelling) is checked against what the first save left.
    if (row.Data.Stamp.Valid() && files_.count(id) != 0) {
        if (auto committed = Commit(); !committed)
            return committed;
    }
    platform::Result<TFilePlace> place = guard_.Place(row.Data.MapFileName);
    if (!place)
        return platform::Error{place.code(), row.Data.MapFileName,
                               "cannot be written: " + place.error().Text};
    if (auto kept = guard_.BeforeChange(place.value()); !kept)
        return kept;
    TPending pending{&row, std::move(place.value()), {}};
    if (auto prepared = mapfiles::PrepareMapSave(row.Data.Lines, *pending.Place.Folder, pending.Place.Name,
                                                 row.Data.Stamp, pending.Temp);
        !prepared)
        return prepared;
    if (row.Data.Stamp.Valid())
        files_.insert(id);
    pending_.push_back(std::move(pending));
    if (pending_.size() >= groupSize_)
        return Commit();
    return {};
}

platform::Result<void> TSaveBatch::Commit() {
    std::vector<TPending> group = std::exchange(pending_, {});
    files_.clear();
    std::vector<const platform::TTempFile*> temps;
    temps.reserve(group.size());
    for (const auto& p : group)
        temps.push_back(&p.Temp);
    // The bytes are on the disk before any name changes: a map file never names what is not there yet.
    if (auto flushed = platform::FlushTogether(temps); !flushed) {
        const std::string path = flushed.error().Path;
        return platform::Error{flushed.code(), path, "cannot be written: " + flushed.error().Text};
    }
    platform::Result<void> outcome;
    std::size_t placed = 0;
    std::set<const platform::TFolder*> folders;
    for (; placed < group.size(); ++placed) {
        TPending& p = group[placed];
        if (p.Temp.Fd() == platform::TTempFile::Descriptor(-1))
            continue;
        if (auto named = p.Temp.Commit(*p.Place.Folder, p.Place.Name, true, false); !named) {
            outcome = platform::Error{named.code(), p.Row->Data.MapFileName,
                                      "cannot be written: " + named.error().Text};
            break;
        }
        folders.insert(p.Place.Folder);
    }
    for (const platform::TFolder* folder : folders)
        folder->Sync();
    platform::Result<void> reported;
    for (std::size_t i = 0; i < placed; ++i) {
        TPending& p = group[i];
        guard_.AfterChange(p.Place);
        // A stamp that cannot be taken now is empty, and the next save of the row then checks nothing.
        platform::Result<platform::TFileStamp> stamp = p.Place.Folder->Stamp(p.Place.Name);
        p.Row->Data.Stamp = stamp ? stamp.value() : platform::TFileStamp();
        if (auto told = saved_(*p.Row); !told && reported)
            reported = told;
    }
    // The rows told of come before the one that stopped the group.
    return reported ? outcome : reported;
}

platform::Error TSaveBatch::Stop(const platform::Error& error) {
    platform::Result<void> committed = Commit();
    return committed ? error : committed.error();
}

} // namespace velmora
