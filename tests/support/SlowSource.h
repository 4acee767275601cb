#pragma once

// A source file that delivers its bytes only when the test hands them over, so that a copier can be caught
// at a known point of a copy: a FIFO, and on Windows (which has none) a named pipe. The reader sees the
// end once Close is called.

#include <string>
#include <string_view>

#ifdef _WIN32
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace testsupport {

#ifdef _WIN32

class SlowSource {
public:
    /// fifoPath is where a FIFO would be; a pipe has a name of its own, given by path().
    explicit SlowSource(const std::string&) {
        static int count = 0;
        path_ = "\\\\.\\pipe\\velmora-test-" + std::to_string(::GetCurrentProcessId()) + "-" +
                std::to_string(++count);
        pipe_ = ::CreateNamedPipeA(path_.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1,
                                   1 << 20, 0, 0, nullptr);
        if (pipe_ == INVALID_HANDLE_VALUE)
            return;
        // A pipe takes bytes only once its reader has opened it: a thread waits for that and passes on
        // what the test handed over meanwhile.
        writer_ = std::thread([this] {
            ::ConnectNamedPipe(pipe_, nullptr);
            std::unique_lock lock(mutex_);
            for (;;) {
                changed_.wait(lock, [&] { return closing_ || !queue_.empty(); });
                if (queue_.empty())
                    break;
                std::string bytes = std::move(queue_.front());
                queue_.pop_front();
                lock.unlock();
                DWORD put = 0;
                ::WriteFile(pipe_, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
                lock.lock();
            }
        });
    }
    ~SlowSource() { Close(); }
    SlowSource(const SlowSource&) = delete;
    SlowSource& operator=(const SlowSource&) = delete;

    bool ok() const { return pipe_ != INVALID_HANDLE_VALUE; }
    const std::string& path() const { return path_; }

    bool write(std::string_view bytes) {
        {
            std::lock_guard lock(mutex_);
            queue_.emplace_back(bytes);
        }
        changed_.notify_all();
        return true;
    }

    void Close() {
        if (pipe_ == INVALID_HANDLE_VALUE)
            return;
        {
            std::lock_guard lock(mutex_);
            closing_ = true;
        }
        changed_.notify_all();
        // A reader that never came: open the pipe once so that the writer's wait ends.
        HANDLE self = ::CreateFileA(path_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (writer_.joinable())
            writer_.join();
        if (self != INVALID_HANDLE_VALUE)
            ::CloseHandle(self);
        ::FlushFileBuffers(pipe_);
        ::DisconnectNamedPipe(pipe_);
        ::CloseHandle(pipe_);
        pipe_ = INVALID_HANDLE_VALUE;
    }

private:
    std::string path_;
    HANDLE pipe_ = INVALID_HANDLE_VALUE;
    std::thread writer_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> queue_;
    bool closing_ = false;
};

#else

class SlowSource {
public:
    explicit SlowSource(const std::string& fifoPath) : path_(fifoPath) {
        if (::mkfifo(path_.c_str(), 0644) == 0)
            feed_ = ::open(path_.c_str(), O_RDWR | O_CLOEXEC); // holds the FIFO open; never blocks
    }
    ~SlowSource() { Close(); }
    SlowSource(const SlowSource&) = delete;
    SlowSource& operator=(const SlowSource&) = delete;

    bool ok() const { return feed_ >= 0; }
    const std::string& path() const { return path_; }

    bool write(std::string_view bytes) {
        return ::write(feed_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }

    void Close() {
        if (feed_ >= 0)
            ::close(feed_);
        feed_ = -1;
    }

private:
    std::string path_;
    int feed_ = -1;
};

#endif

} // namespace testsupport
