#include "operations/geo/FootprintJob.h"

#include "platform/Files.h"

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
    std::vector<TFed> slice(end - from);
    for (size_t i = from; i < end; ++i) {
        const mapfiles::TItemData& row = rows_[i]->Data;
        slice[i - from] = {row.MapFileName, row.ImgWidth, row.ImgHeight};
    }
    {
        std::lock_guard lock(mutex_);
        for (auto& item : slice)
            fedItems_.push_back(std::move(item));
        fed_ = end;
    }
    more_.notify_one();
    return end < rows_.size();
}

const mapfiles::TItemData& TFootprintJob::Item(size_t i) {
    current_.Lines = mapfiles::TLines();
    current_.ImgWidth = current_.ImgHeight = 0;
    std::unique_lock lock(mutex_);
    more_.wait(lock, [&] { return fed_ > i || cancel_; });
    // Cancelled before the row came: an empty map, and the computation stops before the next one.
    if (fed_ <= i)
        return current_;
    const TFed& fed = fedItems_[i];
    lock.unlock();
    current_.MapFileName = fed.MapFile;
    current_.ImgWidth = fed.ImgWidth;
    current_.ImgHeight = fed.ImgHeight;
    // A file that cannot be read now leaves the map without lines, and so without a place.
    if (platform::ReadWholeFile(fed.MapFile, bytes_) && bytes_.size() <= mapfiles::TLines::MaxBytes)
        current_.Lines.AssignBytes(bytes_);
    return current_;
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
