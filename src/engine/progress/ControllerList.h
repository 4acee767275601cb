#pragma once

// The column of progress panels: stacks them top to bottom, starts one task at a time and removes
// finished panels. It knows a panel only through TListedPanel, so it works the same over Qt panels
// and in tests without widgets.
//
// Add, StartTask, StartNext, Remove and the destructor hold the list's lock from their first to their
// last step, calls into panels and events included. The lock is re-entrant: an event raised under it
// (a panel's Start, OnEmpty) may call into the list again. The list belongs to one thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace tolva {

/// What the list needs of a panel.
class TListedPanel {
public:
    virtual ~TListedPanel() = default;
    virtual int GetState() const = 0;
    /// The TaskId of the panel's task.
    virtual int32_t GetTaskId() const = 0;
    virtual void Start() = 0;
    virtual int Height() const = 0;
    virtual void SetTop(int top) = 0;
    /// Scrolls the column so that the panel can be seen.
    virtual void ScrollIntoView() = 0;
};

class TControllerList {
public:
    using TPanelPtr = std::unique_ptr<TListedPanel>;

    TControllerList() = default;
    /// Destroys every panel (and so stops and waits for their workers) under the lock.
    ~TControllerList();
    TControllerList(const TControllerList&) = delete;
    TControllerList& operator=(const TControllerList&) = delete;

    /// Raised when Remove has removed the last panel.
    std::function<void(TControllerList&)> OnEmpty;

    /// Appends the panel below the others; its TaskId becomes LastTaskId.
    void Add(TPanelPtr panel);
    /// Starts the first waiting panel with this TaskId unless some panel is running, terminating
    /// or flushing. Returns its index, or -1 when nothing was started.
    int StartTask(int32_t id);
    /// Starts the first panel with TaskId id + 1 whatever the states; returns its index or -1.
    int StartNext(int32_t id);
    /// Destroys the first panel with this TaskId, raises OnEmpty when it was the last one, then
    /// re-stacks the rest. Never call it from inside that panel's own event: post the removal.
    void Remove(int32_t id);
    /// Stacks the panels in list order from the top, without gaps.
    void Arrange();

    int32_t LastTaskId() const { return lastTaskId_; }
    int NextTop() const { return nextTop_; }
    int Count() const { return static_cast<int>(panels_.size()); }
    TListedPanel* Panel(int index) const { return panels_.at(static_cast<size_t>(index)).get(); }

private:
    int IndexOf(const TListedPanel* panel) const;

    std::vector<TPanelPtr> panels_;
    int nextTop_ = 0;
    int32_t lastTaskId_ = -1;
    std::recursive_mutex lock_;
};

} // namespace tolva
