/*
 * Keeps the task panels stacked in order, starts them by task id and removes them. Add places a
 * panel at nextTop_, and Arrange recomputes the stack after a removal. The public steps hold lock_
 * while they call panels and OnEmpty, and Remove calls Arrange under it, so the lock must be one
 * that its owner can take again.
 */
#include "engine/progress/ControllerList.h"

#include "engine/progress/PanelState.h"

namespace tolva {

TControllerList::~TControllerList() {
    std::lock_guard guard(lock_);
    // Panels go one at a time, last first, so that none is left in the list while it is destroyed.
    while (!panels_.empty()) {
        TPanelPtr last = std::move(panels_.back());
        panels_.pop_back();
        last.reset();
    }
}

void TControllerList::Add(TPanelPtr panel) {
    std::lock_guard guard(lock_);
    if (!panel)
        return;
    lastTaskId_ = panel->GetTaskId();
    panel->SetTop(nextTop_);
    nextTop_ += panel->Height();
    panels_.push_back(std::move(panel));
}

// Starts nothing while a panel is running, terminating or flushing. The index returned is from
// before Start, so it may no longer fit if Start changed the list.
int TControllerList::StartTask(int32_t id) {
    std::lock_guard guard(lock_);
    for (const auto& p : panels_) {
        const int s = p->GetState();
        if (s == psRunning || s == psTerminating || s == psFlushing)
            return -1;
    }
    for (size_t i = 0; i < panels_.size(); ++i) {
        TListedPanel* p = panels_[i].get();
        if (p->GetTaskId() != id || p->GetState() != psWaiting)
            continue;
        p->Start();
        // Start may have reached the list again; scroll only to a panel that is still in it.
        if (IndexOf(p) >= 0)
            p->ScrollIntoView();
        return static_cast<int>(i);
    }
    return -1;
}

// Unlike StartTask, this checks no panel's state.
int TControllerList::StartNext(int32_t id) {
    std::lock_guard guard(lock_);
    for (size_t i = 0; i < panels_.size(); ++i) {
        if (panels_[i]->GetTaskId() == id + 1) {
            panels_[i]->Start();
            return static_cast<int>(i);
        }
    }
    return -1;
}

void TControllerList::Remove(int32_t id) {
    std::lock_guard guard(lock_);
    if (panels_.empty())
        return;
    for (size_t i = 0; i < panels_.size(); ++i) {
        if (panels_[i]->GetTaskId() == id) {
            // Taken out of the list before it is destroyed, so a destructor that reaches the list
            // no longer finds it.
            TPanelPtr gone = std::move(panels_[i]);
            panels_.erase(panels_.begin() + static_cast<std::ptrdiff_t>(i));
            gone.reset();
            if (panels_.empty() && OnEmpty)
                OnEmpty(*this);
            break;
        }
    }
    Arrange();
}

void TControllerList::Arrange() {
    std::lock_guard guard(lock_);
    int top = 0;
    for (const auto& p : panels_) {
        p->SetTop(top);
        top += p->Height();
    }
    nextTop_ = top;
}

// Takes no lock itself; StartTask calls it with the lock held.
int TControllerList::IndexOf(const TListedPanel* panel) const {
    for (size_t i = 0; i < panels_.size(); ++i)
        if (panels_[i].get() == panel)
            return static_cast<int>(i);
    return -1;
}

} // namespace tolva
