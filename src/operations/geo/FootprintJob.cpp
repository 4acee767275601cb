#include "operations/geo/FootprintJob.h"

#include <algorithm>
#include <utility>

namespace velmora {

TFootprintJob::TFootprintJob(const TMapRows& rows, int maxFitPixels, std::function<void()> finished) {
    rows_.reserve(rows.size());
    for (const auto& row : rows)
        rows_.push_back(row.get());
    worker_ = std::thread([this, maxFitPixels, finished = std::move(finished)] {
        auto footprints = ComputeFootprints(
            rows_, [this](size_t i) -> const mapfiles::TItemData& { return Item(i); }, maxFitPixels, &cancel_,
            &done_);
        if (!footprints)
            return;
        result_ = std::move(*footprints);
        if (finished)
            finished();
    });
}

TFootprintJob::~TFootprintJob() {
    {
        std::lock_guard lock(mutex_);
        cancel_ = true;
    }
    more_.notify_all();
    if (worker_.joinable())
        worker_.join();
}

bool TFootprintJob::Feed(size_t count) {
    // Only this thread adds rows: fed_ changes under the lock for the worker's sake alone.
    const size_t from = fed_, end = std::min(rows_.size(), fed_ + count);
    std::vector<mapfiles::TItemData> slice(end - from);
    for (size_t i = from; i < end; ++i) {
        const mapfiles::TItemData& row = rows_[i]->Data;
        auto& item = slice[i - from];
        item.Lines = row.Lines;
        item.ImgWidth = row.ImgWidth;
        item.ImgHeight = row.ImgHeight;
    }
    {
        std::lock_guard lock(mutex_);
        for (auto& item : slice)
            items_.push_back(std::move(item));
        fed_ = end;
    }
    more_.notify_one();
    return end < rows_.size();
}

const mapfiles::TItemData& TFootprintJob::Item(size_t i) {
    std::unique_lock lock(mutex_);
    more_.wait(lock, [&] { return fed_ > i || cancel_; });
    // Cancelled before the row came: an empty map, and the computation stops before the next one.
    return fed_ > i ? items_[i] : nothing_;
}

TCollectionFootprints TFootprintJob::Take() {
    while (Feed(rows_.size()))
        ;
    if (worker_.joinable())
        worker_.join();
    TCollectionFootprints out = result_ ? std::move(*result_) : TCollectionFootprints{};
    result_.reset();
    return out;
}

} // namespace velmora
