/*
 * Queues worker messages under one mutex for the panel's thread and words the log lines for
 * failures and warnings. Post returns once the message is queued, while Send sleeps until Dispatch
 * has run the handler on it. Close drops what is queued and wakes both senders and a thread in
 * WaitForMessage.
 */
#include "engine/progress/WorkerMessages.h"

#include <array>
#include <chrono>
#include <utility>

namespace tolva {

std::string WorkerErrorText(uint32_t errorNumber) {
    constexpr std::array<const char*, 7> texts = {
        "Could not open file for reading.",   "Writen bytes count is not equal expected.",
        "Could not create file for writing.", "Could not read file.",
        "Could not copy small file.",         "Could not create directory.",
        "Copy differs from its source.",
    };
    // Numbers start at 1, so 4 picks texts[3]; 0 has to be caught here because errorNumber - 1
    // would wrap round.
    if (errorNumber < 1 || errorNumber > texts.size())
        return {};
    return texts[errorNumber - 1];
}

std::string FailureLine(const std::string& operation, const std::string& path) {
    return "Failed while " + operation + ": " + path;
}

std::string WarningLine(const std::string& path, const std::string& text) {
    return "Warning: " + path + ": " + text;
}

TMessagePort::TMessagePort(THandler handler, TNotifier notifier)
    : handler_(std::move(handler)), notifier_(std::move(notifier)) {}

TMessagePort::~TMessagePort() {
    Close();
}

void TMessagePort::Post(const TWorkerMessage& m) {
    TNotifier notify;
    {
        std::lock_guard lock(mutex_);
        if (closed_)
            return;
        queue_.push_back({m, 0});
        // Copied under the lock, because Close may clear notifier_ while the copy is being called
        // without it.
        notify = notifier_;
    }
    queued_.notify_all();
    if (notify)
        notify();
}

void TMessagePort::Send(const TWorkerMessage& m) {
    std::unique_lock lock(mutex_);
    if (closed_)
        return;
    // Taken under the same lock as the push, so serials rise in queue order and one handledUpTo_
    // mark can release the right senders.
    const uint64_t serial = nextSerial_++;
    queue_.push_back({m, serial});
    TNotifier notify = notifier_;
    lock.unlock();
    queued_.notify_all();
    if (notify)
        notify();
    lock.lock();
    handled_.wait(lock, [&] { return closed_ || handledUpTo_ >= serial; });
}

int TMessagePort::Dispatch() {
    int count = 0;
    std::unique_lock lock(mutex_);
    // A handler may pump events and so reach Dispatch again; the outer call keeps the order.
    if (dispatching_)
        return 0;
    dispatching_ = true;
    while (!closed_ && !queue_.empty()) {
        Entry e = queue_.front();
        queue_.pop_front();
        THandler handler = handler_;
        // The handler runs unlocked so that workers can go on queueing and the handler itself may
        // call Post or Close.
        lock.unlock();
        if (handler)
            handler(e.Msg);
        ++count;
        lock.lock();
        // Signalled only after the handler has returned, which is what Send promises its caller.
        if (e.Serial != 0) {
            handledUpTo_ = e.Serial;
            handled_.notify_all();
        }
    }
    dispatching_ = false;
    return count;
}

bool TMessagePort::WaitForMessage(int timeoutMs) {
    std::unique_lock lock(mutex_);
    return queued_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        return closed_ || !queue_.empty();
    }) && !queue_.empty();
}

void TMessagePort::Close() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        queue_.clear();
        handler_ = nullptr;
        notifier_ = nullptr;
    }
    handled_.notify_all();
    queued_.notify_all();
}

bool TMessagePort::IsClosed() const {
    std::lock_guard lock(mutex_);
    return closed_;
}

} // namespace tolva
