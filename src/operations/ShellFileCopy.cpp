#include "operations/ShellFileCopy.h"

#include "platform/FileCopy.h"
#include "platform/Files.h"
#include "platform/RawFile.h"

#include <algorithm>
#include <cerrno>

namespace velmora {

TShellFileCopy::TShellFileCopy(std::vector<std::string> sources, std::vector<std::string> targets)
    : sources_(std::move(sources)), targets_(std::move(targets)) {}

namespace {

std::vector<std::string> PathsOf(const std::vector<TFilePlace>& places) {
    std::vector<std::string> paths;
    paths.reserve(places.size());
    for (const auto& p : places)
        paths.push_back(p.Path());
    return paths;
}

platform::Result<void> FollowCopy(TShellFileCopy& copy, IShellCopyFollower* follower) {
    copy.Start();
    if (follower)
        follower->Follow(copy);
    copy.Wait();
    if (copy.Succeeded())
        return {};
    std::string error = copy.Error();
    return platform::Error{error.empty() ? ECANCELED : 0, {}, std::move(error)};
}

} // namespace

TShellFileCopy::TShellFileCopy(std::vector<TFilePlace> sources, std::vector<TFilePlace> targets)
    : sources_(PathsOf(sources)), targets_(PathsOf(targets)), sourcePlaces_(std::move(sources)),
      targetPlaces_(std::move(targets)) {}

TShellFileCopy::~TShellFileCopy() {
    if (thread_.joinable()) {
        Cancel();
        thread_.join();
    }
}

void TShellFileCopy::Start() {
    thread_ = std::thread([this] { Run(); });
}

void TShellFileCopy::Cancel() {
    if (!finished_.load())
        cancel_.store(true);
}

void TShellFileCopy::Wait() {
    if (thread_.joinable())
        thread_.join();
}

TShellFileCopy::TProgress TShellFileCopy::Progress() const {
    TProgress p;
    p.FilesDone = filesDone_.load();
    p.FileCount = static_cast<int>(sources_.size());
    p.BytesDone = bytesDone_.load();
    p.BytesTotal = bytesTotal_.load();
    std::lock_guard lock(mutex_);
    p.Current = current_;
    return p;
}

std::string TShellFileCopy::Error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

void TShellFileCopy::Run() {
    bool ok = sources_.size() == targets_.size();
    if (!ok) {
        std::lock_guard lock(mutex_);
        error_ = "The lists of sources and targets differ in length.";
    }
    int64_t total = 0;
    for (const auto& s : sources_)
        total += std::max<int64_t>(platform::RegularFileSize(s), 0);
    bytesTotal_.store(total);

    for (std::size_t i = 0; ok && i < sources_.size(); ++i) {
        if (cancel_.load()) {
            ok = false;
            break;
        }
        {
            std::lock_guard lock(mutex_);
            current_ = sources_[i];
        }
        const bool placed = !sourcePlaces_.empty();
        const std::string folder = platform::PathDir(targets_[i]);
        // A folder that cannot be made fails the copy of the file, which names the reason.
        if (!placed && !folder.empty())
            (void)platform::MakeDirs(folder);
        const int64_t before = bytesDone_.load();
        const auto progress = [&](int64_t copied) {
            bytesDone_.store(before + copied);
            return !cancel_.load();
        };
        platform::Result<void> r =
            placed ? platform::CopyFileIntoPlace(*sourcePlaces_[i].Folder, sourcePlaces_[i].Name,
                                                 !sourcePlaces_[i].Outside, *targetPlaces_[i].Folder,
                                                 targetPlaces_[i].Name, -1, progress, true)
                   : platform::CopyFileIntoPlace(sources_[i], targets_[i], -1, progress, true);
        if (!r.ok()) {
            ok = false;
            if (r.code() != ECANCELED) {
                std::lock_guard lock(mutex_);
                error_ = sources_[i] + " -> " + targets_[i] + " - Error " + std::to_string(r.code()) + ": " +
                         r.error().Text;
            }
            break;
        }
        filesDone_.fetch_add(1);
    }
    succeeded_ = ok && !cancel_.load();
    finished_.store(true);
}

platform::Result<void> ShellCopyFiles(const std::vector<std::string>& sources,
                                      const std::vector<std::string>& targets, IShellCopyFollower* follower) {
    TShellFileCopy copy(sources, targets);
    return FollowCopy(copy, follower);
}

platform::Result<void> ShellCopyFiles(std::vector<TFilePlace> sources, std::vector<TFilePlace> targets,
                                      IShellCopyFollower* follower) {
    TShellFileCopy copy(std::move(sources), std::move(targets));
    return FollowCopy(copy, follower);
}

} // namespace velmora
