#include "operations/RowLoading.h"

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

TReadRows ReadRows(std::vector<TRowLoad> loads, TLoadProgress* progress) {
    TReadRows read;
    read.Loads = std::move(loads);
    const std::size_t count = read.Loads.size();
    read.Rows.resize(count);
    std::atomic<std::size_t> next{0};

    auto work = [&] {
        for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
            if (progress && progress->Cancel.load(std::memory_order_relaxed))
                return;
            const TRowLoad& load = read.Loads[i];
            std::unique_ptr<TMapRow> row;
            if (load.Existing) {
                row = std::make_unique<TMapRow>(*load.Existing);
            } else {
                row = std::make_unique<TMapRow>();
                row->Data.MapFileName = load.MapFile;
            }
            (void)ReloadRow(*row); // a failure is kept in the row's LoadError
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
