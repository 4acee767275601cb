#pragma once

// A manual-reset event: once set it stays set, and lets every waiter through, until someone resets it.
// The block copiers hand each memory block between their reading and their writing thread with two of
// these; setting and waiting also order the memory accesses around them, so whatever one thread wrote
// into a block before Set is visible to the thread that returns from Wait.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace platform {

class ManualResetEvent {
public:
    explicit ManualResetEvent(bool initiallySet = false) : set_(initiallySet) {}
    ManualResetEvent(const ManualResetEvent&) = delete;
    ManualResetEvent& operator=(const ManualResetEvent&) = delete;

    void Set() {
        {
            std::lock_guard lock(mutex_);
            set_ = true;
        }
        changed_.notify_all();
    }

    void Reset() {
        std::lock_guard lock(mutex_);
        set_ = false;
    }

    /// Waits without a time limit until the event is set.
    void Wait() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return set_; });
    }

    /// Waits up to timeoutMs; true when the event is set.
    bool WaitFor(int timeoutMs) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return set_; });
    }

    bool IsSet() const {
        std::lock_guard lock(mutex_);
        return set_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool set_;
};

} // namespace platform
