/*
 * Looks up the id after an ended task among the removed ones and starts or skips it.
 */
#include "engine/tasks/TaskChain.h"

namespace tolva {

void TTaskChain::StartAfter(int32_t taskId) {
    const auto removed = removedWaiting_.find(taskId + 1);
    if (removed == removedWaiting_.end()) {
        list_.StartNext(taskId);
        return;
    }
    // Copied before the erase, which invalidates the iterator.
    const int tag = removed->second;
    removedWaiting_.erase(removed);
    if (OnPassedOver)
        OnPassedOver(taskId + 1, tag);
    else
        StartAfter(taskId + 1);
}

} // namespace tolva
