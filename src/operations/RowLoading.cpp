#include "operations/RowLoading.h"

#include "operations/RowReload.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <system_error>
#include <thread>

namespace velmora {
namespace {

// Fewer files than this are read on the calling thread alone: starting threads would cost more.
constexpr std::size_t ParallelFrom = 64;
constexpr unsigned MaxThreads = 8;

} // namespace

void LoadRows(TMapRows& rows, const std::vector<TRowLoad>& loads) {
    const std::size_t count = loads.size();
    std::vector<std::unique_ptr<TMapRow>> loaded(count);
    std::vector<std::exception_ptr> errors(count);
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> firstFailure{count};

    auto work = [&] {
        for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
            // A load after a failure would be thrown away: the list stops at the failed file.
            if (i > firstFailure.load())
                continue;
            const TRowLoad& load = loads[i];
            std::unique_ptr<TMapRow> row;
            try {
                if (load.Existing) {
                    row = std::make_unique<TMapRow>(*load.Existing);
                } else {
                    row = std::make_unique<TMapRow>();
                    row->Data.MapFileName = load.MapFile;
                }
                ReloadRow(*row);
            } catch (...) {
                errors[i] = std::current_exception();
                std::size_t seen = firstFailure.load();
                while (i < seen && !firstFailure.compare_exchange_weak(seen, i)) {
                }
            }
            loaded[i] = std::move(row);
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

    for (std::size_t i = 0; i < count; ++i) {
        if (!loaded[i]) {
            // no row could even be made for it (out of memory)
        } else if (loads[i].Existing) {
            *loads[i].Existing = std::move(*loaded[i]);
        } else {
            rows.push_back(std::move(loaded[i]));
        }
        if (errors[i])
            std::rethrow_exception(errors[i]);
    }
}

} // namespace velmora
