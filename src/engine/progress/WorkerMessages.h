#pragma once

// How copy workers report to their task's panel.
//
// Progress and state reports are posted: the worker goes on at once. A worker's early stop and a
// reader's end are sent: the worker waits until the panel's handler has returned, so that whatever
// the panel does to the other thread there is complete before the sender goes on.
// The messages travel through a TMessagePort owned jointly by the panel and the workers. The panel
// drains it on its own thread; once the panel is gone (Close), posts are dropped and sends return at
// once, so a worker whose panel has gone carries on.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace tolva {

enum TWorkerMsg : uint32_t {
    TM_BYTES_WRITTEN = 0x0401,   // WParam low, LParam high 32 bits of the bytes written into the current file
    TM_FILE_DONE = 0x0402,       // WParam TaskId, LParam file index
    TM_THREAD_STATE = 0x0404,    // WParam thread word, LParam 0 = about to wait / read phase, 1 = has work
    TM_FILE_FLUSHED = 0x0405,    // WParam TaskId, LParam file index
    TM_READER_DONE = 0x0406,     // sent; WParam 0, LParam 0
    TM_WORKER_STOPPED = 0x0407,  // sent; WParam error number (0 = terminated), LParam thread/file
    TM_SMALL_FILE_DONE = 0x0408, // WParam TaskId, LParam file index
};

/// Error numbers of TM_WORKER_STOPPED.
enum TWorkerError : uint32_t {
    weTerminated = 0,
    weOpenRead = 1,
    weWriteCount = 2,
    weCreateWrite = 3,
    weRead = 4,
    weSmallCopy = 5,
    weCreateDir = 6,
    weVerify = 7, // a finished copy read back differs from its source
};

/// The panel's text for error numbers 1 to 7; empty for any other number.
std::string WorkerErrorText(uint32_t errorNumber);

/// The log line that says on which file a worker failed and what it was doing there, for example
/// "Failed while writing: /dst/a.bin".
std::string FailureLine(const std::string& operation, const std::string& path);

/// The log line of a copy that stands without something it should have kept, for example
/// "Warning: /dst/a.bin: cannot keep its owner and group: Operation not permitted".
std::string WarningLine(const std::string& path, const std::string& text);

/// Thread word of TM_THREAD_STATE: the low 16 bits of the TaskId and, in the high word, 0 for a
/// reading thread or the single-thread copier and 1 for a writing thread.
constexpr uint32_t ThreadWord(int32_t taskId, bool writer) {
    return (static_cast<uint32_t>(taskId) & 0xFFFFu) | (writer ? 0x10000u : 0u);
}

struct TWorkerMessage {
    uint32_t Msg = 0;
    uint32_t WParam = 0;
    uint32_t LParam = 0;
};

/// 64-bit byte counts travel split across the two parameters.
constexpr TWorkerMessage BytesWrittenMessage(int64_t count) {
    auto u = static_cast<uint64_t>(count);
    return {TM_BYTES_WRITTEN, static_cast<uint32_t>(u), static_cast<uint32_t>(u >> 32)};
}
constexpr int64_t JoinCount(uint32_t low, uint32_t high) {
    return static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low);
}

class TMessagePort {
public:
    using THandler = std::function<void(const TWorkerMessage&)>;
    using TNotifier = std::function<void()>;

    /// handler runs on the thread that calls Dispatch. notifier, when given, is called on the worker's
    /// thread after each message is queued (a Qt panel uses it to schedule a Dispatch on its thread).
    explicit TMessagePort(THandler handler, TNotifier notifier = {});
    ~TMessagePort();
    TMessagePort(const TMessagePort&) = delete;
    TMessagePort& operator=(const TMessagePort&) = delete;

    /// Worker side.
    void Post(const TWorkerMessage& m);
    void Send(const TWorkerMessage& m); // returns once handled, or at once when the port is closed

    /// Panel side: handles every queued message in order. Returns how many it handled.
    int Dispatch();
    /// Waits up to timeoutMs for a message to be queued; true when one is waiting.
    bool WaitForMessage(int timeoutMs);
    /// The panel is gone: drops queued and future messages and releases waiting senders.
    void Close();
    bool IsClosed() const;

private:
    struct Entry {
        TWorkerMessage Msg;
        uint64_t Serial = 0; // non-zero for a sent message
    };
    mutable std::mutex mutex_;
    std::condition_variable queued_;
    std::condition_variable handled_;
    std::deque<Entry> queue_;
    THandler handler_;
    TNotifier notifier_;
    uint64_t nextSerial_ = 1;
    uint64_t handledUpTo_ = 0; // every sent message with a serial at or below this has been handled
    bool closed_ = false;
    bool dispatching_ = false;
};

using TPanelWnd = std::shared_ptr<TMessagePort>;

} // namespace tolva
