#pragma once

// The shell's multi-file copy, as the image copy uses it when the copy engine is off: every pair copied
// in one operation, one file after the other, by the platform's ordinary file copy on a worker thread.
// The front end follows it with a progress window that can cancel it (the main window) or simply waits
// (velmora-cli, tests).

#include "operations/WriteGuard.h"
#include "platform/Result.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velmora {

class TShellFileCopy {
public:
    /// Entry i of sources is copied to entry i of targets; a missing target folder is created.
    TShellFileCopy(std::vector<std::string> sources, std::vector<std::string> targets);
    /// The same for files reached through their folders' handles, which must outlive the copy: each source
    /// is read from the file opened beneath its folder (through no link at all when it lies outside the
    /// folders being processed), each target written beneath its folder, which must exist.
    TShellFileCopy(std::vector<TFilePlace> sources, std::vector<TFilePlace> targets);
    /// Cancels a copy still running and waits for its thread.
    ~TShellFileCopy();
    TShellFileCopy(const TShellFileCopy&) = delete;
    TShellFileCopy& operator=(const TShellFileCopy&) = delete;

    /// Starts the worker; returns at once.
    void Start();
    /// Asks the worker to stop; the file being copied is removed, the files copied before stay. Each file
    /// is written under a temporary name and renamed when complete, so no cut file ever bears a target's
    /// name.
    void Cancel();
    /// Waits until the worker has ended.
    void Wait();
    bool Finished() const { return finished_.load(); }

    struct TProgress {
        int FilesDone = 0;
        int FileCount = 0;
        int64_t BytesDone = 0;
        int64_t BytesTotal = 0;
        std::string Current; // the source being copied
    };
    /// A snapshot, safe to take from any thread while the copy runs.
    TProgress Progress() const;

    // After Finished:
    /// Every file was copied.
    bool Succeeded() const { return Finished() && succeeded_; }
    /// The user stopped the copy.
    bool Cancelled() const { return cancel_.load(); }
    /// Why the copy failed: the pair and the system's text; empty after success or a cancel.
    std::string Error() const;

private:
    void Run();

    std::vector<std::string> sources_;
    std::vector<std::string> targets_;
    std::vector<TFilePlace> sourcePlaces_; // empty for a copy by paths
    std::vector<TFilePlace> targetPlaces_;
    std::thread thread_;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> finished_{false};
    bool succeeded_ = false; // written by the worker before finished_
    std::atomic<int> filesDone_{0};
    std::atomic<int64_t> bytesDone_{0};
    std::atomic<int64_t> bytesTotal_{0};
    mutable std::mutex mutex_; // guards current_ and error_
    std::string current_;
    std::string error_;
};

/// How a front end follows a running copy until it has ended, offering the user a way to cancel it.
class IShellCopyFollower {
public:
    virtual ~IShellCopyFollower() = default;
    /// Returns once copy.Finished() holds; calls copy.Cancel() when the user asks for it.
    virtual void Follow(TShellFileCopy& copy) = 0;
};

/// Copies every pair in one operation and follows it (no follower: just waits). Succeeds when every file
/// was copied; a cancel fails with ECANCELED and no text.
platform::Result<void> ShellCopyFiles(const std::vector<std::string>& sources,
                                      const std::vector<std::string>& targets, IShellCopyFollower* follower);
/// The same for files reached through their folders' handles.
platform::Result<void> ShellCopyFiles(std::vector<TFilePlace> sources, std::vector<TFilePlace> targets,
                                      IShellCopyFollower* follower);

} // namespace velmora
