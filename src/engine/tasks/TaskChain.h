#pragma once

// The order in which a panel column runs its tasks: when a task ends, the panel that follows it
// starts. A panel removed while it waited never ends by itself, so the chain passes over it as a
// task that ended at once; without that, every panel after it would wait for good.

#include <cstdint>
#include <functional>
#include <map>

#include "engine/progress/ControllerList.h"

namespace tolva {

class TTaskChain {
public:
    explicit TTaskChain(TControllerList& list) : list_(list) {}

    /// Raised for a passed-over panel instead of starting it, with the tag it was removed with; the
    /// owner goes on from there (usually with StartAfter(id)). Without a handler the chain goes on
    /// by itself.
    std::function<void(int32_t id, int tag)> OnPassedOver;

    /// The waiting panel id is being removed; tag is the owner's own number for it.
    void RemovedWhileWaiting(int32_t id, int tag = 0) { removedWaiting_[id] = tag; }

    /// Starts the panel that follows taskId, or passes over it when it was removed while waiting.
    void StartAfter(int32_t taskId);

private:
    TControllerList& list_;
    /// TaskIds of the panels removed before they started, with their tags.
    std::map<int32_t, int> removedWaiting_;
};

} // namespace tolva
