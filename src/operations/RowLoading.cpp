#include "operations/RowLoading.h"

#include "operations/CatalogueRows.h"
#include "operations/RowReload.h"

#include <algorithm>
#include <memory>
#include <system_error>
#include <thread>

namespace velmora {
namespace {

// Fewer files than this are read on the calling thread alone: starting threads would cost more.
constexpr std::size_t ParallelFrom = 64;
constexpr unsigned MaxThreads = 8;

} // namespace

bool ReadNewRow(const std::string& mapFile, const TCatalogueUse& catalogue, TMapRow& row,
                TCatalogueEntry& fresh) {
    row = TMapRow();
    platform::TFileIdentity identity;
    const bool identified = catalogue.Catalogue && platform::GetFileIdentity(mapFile, identity).ok();
    if (identified) {
        const TCatalogueEntry* entry = catalogue.Catalogue->Find(mapFile);
        if (entry && EntryHolds(*entry, identity) && RowFromFacts(entry->Facts, mapFile, identity, row))
            return true;
        row = TMapRow();
    }
    row.Data.MapFileName = mapFile;
    const platform::Result<void> loaded = ReloadRowWithLines(row);
    // A fault with a system error number is one of reading, which may pass; one without is the file's own.
    // The entry is made only for the file that was looked at: one changed in between is read next time.
    const platform::TFileStamp& stamp = row.Data.Stamp;
    const bool readWhole = loaded.ok() || loaded.code() == 0;
    if (identified && readWhole && stamp.Valid() && stamp.Device == identity.Device &&
        stamp.Inode == identity.Inode && stamp.Size == identity.Size &&
        stamp.MtimeSec * 1'000'000'000 + stamp.MtimeNsec == identity.MtimeNs) {
        fresh.Identity = identity;
        fresh.StoredAtNs = catalogue.LoadStartNs;
        fresh.Facts = EncodeRowFacts(row);
    }
    DropRowLines(row);
    return false;
}

TReadRows ReadRows(std::vector<TRowLoad> loads, TLoadProgress* progress, const TCatalogueUse& catalogue) {
    TReadRows read;
    read.Loads = std::move(loads);
    const std::size_t count = read.Loads.size();
    read.Rows.resize(count);
    if (catalogue.Catalogue)
        read.Fresh.resize(count);
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> fromCatalogue{0};

    auto work = [&] {
        for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
            if (progress && progress->Cancel.load(std::memory_order_relaxed))
                return;
            const TRowLoad& load = read.Loads[i];
            std::unique_ptr<TMapRow> row;
            if (load.Existing) {
                row = std::make_unique<TMapRow>(*load.Existing);
                (void)ReloadRow(*row); // a failure is kept in the row's LoadError
            } else if (catalogue.Catalogue) {
                row = std::make_unique<TMapRow>();
                if (ReadNewRow(load.MapFile, catalogue, *row, read.Fresh[i]))
                    fromCatalogue.fetch_add(1, std::memory_order_relaxed);
            } else {
                row = std::make_unique<TMapRow>();
                row->Data.MapFileName = load.MapFile;
                (void)ReloadRow(*row);
            }
            read.Rows[i] = std::move(row);
            if (progress)
                progress->Read.fetch_add(1, std::memory_order_relaxed);
        }
    };

    std::vector<std::thread> helpers;
    if (count >= ParallelFrom) {
        const unsigned cores = std::clamp(std::thread::hardware_concurrency(), 1u, MaxThreads);
        for (unsigned t = 1; t < cores; ++t) {
            try {
                helpers.emplace_back(work);
            } catch (const std::system_error&) {
                break; // the threads there are share the work
            }
        }
    }
    work();
    for (auto& helper : helpers)
        helper.join();
    read.FromCatalogue = fromCatalogue.load();
    return read;
}

std::vector<platform::Error> ApplyRows(TMapRows& rows, TReadRows read) {
    std::vector<platform::Error> failures;
    for (std::size_t i = 0; i < read.Loads.size(); ++i) {
        std::unique_ptr<TMapRow>& row = read.Rows[i];
        if (!row)
            continue; // cancelled before it was read
        if (!row->LoadError.empty())
            failures.push_back(platform::Error{0, row->Data.MapFileName, row->LoadError});
        if (read.Loads[i].Existing)
            *read.Loads[i].Existing = std::move(*row);
        else
            rows.push_back(std::move(row));
    }
    return failures;
}

std::vector<platform::Error> LoadRows(TMapRows& rows, std::vector<TRowLoad> loads, TLoadProgress* progress) {
    return ApplyRows(rows, ReadRows(std::move(loads), progress));
}

} // namespace velmora
