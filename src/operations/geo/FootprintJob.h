#pragma once

// The footprints of a long list computed on a thread of their own, so that the window goes on meanwhile.
//
// The worker never reads a row: what a footprint needs of one (its file's name and its image size) is copied
// for it on the thread that owns the rows, a slice at a time (Feed), so that neither the copy of a long list
// holds that thread for long nor the list waits for the worker. The rows hold no lines: the worker reads each
// map file again, one at a time. The rows are taken in the order they had when the job
// was made; a sort afterwards changes nothing, but a list that drops or rereads rows must cancel the job
// first (the rows' addresses travel with the result).

#include "operations/geo/CollectionFootprints.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace velmora {

class TFootprintJob {
public:
    /// Starts the worker over the rows as they stand (maxFitPixels as for ComputeCollectionFootprints).
    /// finished is called on the worker once every footprint is computed, never after a cancel.
    TFootprintJob(const TMapRows& rows, int maxFitPixels, std::function<void()> finished);
    /// Cancels the job and waits for its thread.
    ~TFootprintJob();
    TFootprintJob(const TFootprintJob&) = delete;
    TFootprintJob& operator=(const TFootprintJob&) = delete;

    /// Copies what the footprints of up to count more rows need, for the worker; false once every row is.
    bool Feed(size_t count);

    size_t Total() const { return rows_.size(); }
    /// The footprints computed so far.
    size_t Done() const { return done_.load(std::memory_order_relaxed); }
    /// Feeds the rest, waits for the worker and hands the footprints over (once).
    TCollectionFootprints Take();

private:
    /// What the footprint of row i needs, its lines read; valid until the next call. On the worker only.
    const mapfiles::TItemData& Item(size_t i);

    struct TFed {
        std::string MapFile;
        int32_t ImgWidth = 0, ImgHeight = 0;
    };

    std::vector<const TMapRow*> rows_;
    // What the rows fed so far need; the worker reads them while more are added, so they never move.
    std::deque<TFed> fedItems_;
    mapfiles::TItemData current_; // the map the worker is at
    std::string bytes_;           // its file, as the worker read it
    size_t fed_ = 0;
    std::mutex mutex_;
    std::condition_variable more_;
    std::atomic<size_t> done_{0};
    std::atomic<bool> cancel_{false};
    std::optional<TCollectionFootprints> result_;
    std::thread worker_;
};

} // namespace velmora
