#include "geo/StagedOutput.h"

#include "platform/Files.h"
#include "platform/Process.h"

#include <algorithm>
#include <cerrno>

namespace geo {
namespace {

// What GDAL may leave beside a file it wrote: SQLite's journals (GeoPackage, MBTiles), side-car metadata
// and external overviews.
constexpr const char* SideFiles[] = {"", "-journal", "-wal", "-shm", ".aux.xml", ".ovr"};

// The folder, with the folders missing on the way to it made (as mkdir -p does).
Result<platform::TFolder> OpenOrMake(const std::string& path) {
    std::string existing = platform::WithoutTrailingSeparators(path), missing;
    for (;;) {
        auto opened = platform::TFolder::Open(existing.empty() ? "." : existing);
        if (opened)
            return missing.empty() ? std::move(opened).value() : opened.value().MakeFolder(missing);
        const std::string parent = platform::PathDir(existing);
        if (opened.error().Code != ENOENT || parent == existing)
            return opened.error();
        const std::string name = platform::PathName(existing);
        missing = missing.empty() ? name : name + "/" + missing;
        existing = parent;
    }
}

} // namespace

std::pair<std::string, std::string> SplitRelative(const std::string& relative) {
    const auto slash = relative.find('/');
    if (slash == std::string::npos)
        return {{}, relative};
    return {relative.substr(0, slash), relative.substr(slash + 1)};
}

Result<TStagedOutput> TStagedOutput::Open(const std::string& destination) {
    auto folder = OpenOrMake(destination);
    if (!folder)
        return folder.error();
    // Named after the run, so that two exports into one folder never share it; the dot keeps it out of
    // the way of file lists.
    const std::string name = ".velmora-export-" + std::to_string(platform::CurrentProcessId()) + ".part";
    (void)folder.value().RemoveEmptyFolder(name); // what a killed run of the same id left, when empty
    auto staging = folder.value().MakeFolder(name);
    if (!staging)
        return staging.error();
    return TStagedOutput(std::move(folder).value(), std::move(staging).value(), name);
}

TStagedOutput::TStagedOutput(platform::TFolder destination, platform::TFolder staging,
                             std::string stagingName)
    : destination_(std::move(destination)), staging_(std::move(staging)),
      stagingName_(std::move(stagingName)) {}

TStagedOutput::TStagedOutput(TStagedOutput&& other) noexcept
    : destination_(std::move(other.destination_)), staging_(std::move(other.staging_)),
      stagingName_(std::move(other.stagingName_)), subFolders_(std::move(other.subFolders_)),
      staged_(std::move(other.staged_)), scratch_(std::move(other.scratch_)), done_(other.done_) {
    other.done_ = true;
}

TStagedOutput::~TStagedOutput() {
    Discard();
}

Result<const platform::TFolder*> TStagedOutput::StagingFolder(const std::string& sub) {
    if (sub.empty())
        return &staging_;
    auto found = subFolders_.find(sub);
    if (found == subFolders_.end()) {
        auto made = staging_.MakeFolder(sub);
        if (!made)
            return made.error();
        found = subFolders_.emplace(sub, std::move(made).value()).first;
    }
    return &found->second;
}

Result<std::string> TStagedOutput::Staged(const std::string& relative) {
    const auto [sub, name] = SplitRelative(relative);
    auto folder = StagingFolder(sub);
    if (!folder)
        return folder.error();
    staged_.push_back(relative);
    return folder.value()->PathOf(name);
}

void TStagedOutput::Drop(const std::string& relative) {
    const auto found = std::find(staged_.begin(), staged_.end(), relative);
    if (found == staged_.end())
        return;
    staged_.erase(found);
    const auto [sub, name] = SplitRelative(relative);
    auto folder = StagingFolder(sub);
    if (folder)
        for (const char* side : SideFiles)
            (void)folder.value()->Remove(name + side);
}

std::string TStagedOutput::Scratch(const std::string& name) {
    scratch_.push_back(name);
    return staging_.PathOf(name);
}

void TStagedOutput::DropScratch(const std::string& name) {
    scratch_.erase(std::remove(scratch_.begin(), scratch_.end(), name), scratch_.end());
    for (const char* side : SideFiles)
        (void)staging_.Remove(name + side);
}

bool TStagedOutput::ExistsInDestination(const std::string& relative) const {
    const auto [sub, name] = SplitRelative(relative);
    if (sub.empty()) {
        auto kind = destination_.Kind(name);
        return kind && kind.value() != platform::TEntryKind::None;
    }
    auto folder = destination_.OpenFolder(sub);
    if (!folder)
        return false;
    auto kind = folder.value().Kind(name);
    return kind && kind.value() != platform::TEntryKind::None;
}

Result<void> TStagedOutput::Commit() {
    for (const auto& name : scratch_)
        for (const char* side : SideFiles)
            (void)staging_.Remove(name + side);
    scratch_.clear();
    std::map<std::string, platform::TFolder> targets;
    while (!staged_.empty()) {
        const auto [sub, name] = SplitRelative(staged_.front());
        const platform::TFolder* to = &destination_;
        if (!sub.empty()) {
            auto found = targets.find(sub);
            if (found == targets.end()) {
                auto made = destination_.MakeFolder(sub);
                if (!made)
                    return made.error();
                found = targets.emplace(sub, std::move(made).value()).first;
            }
            to = &found->second;
        }
        auto from = StagingFolder(sub);
        if (!from)
            return from.error();
        if (auto moved = from.value()->Rename(name, *to, name, true); !moved)
            return moved.error();
        staged_.erase(staged_.begin());
    }
    destination_.Sync();
    Discard();
    return {};
}

void TStagedOutput::Discard() {
    if (done_)
        return;
    for (const auto& relative : staged_) {
        const auto [sub, name] = SplitRelative(relative);
        auto folder = StagingFolder(sub);
        if (folder)
            for (const char* side : SideFiles)
                (void)folder.value()->Remove(name + side);
    }
    for (const auto& name : scratch_)
        for (const char* side : SideFiles)
            (void)staging_.Remove(name + side);
    staged_.clear();
    scratch_.clear();
    for (const auto& [sub, folder] : subFolders_)
        (void)staging_.RemoveEmptyFolder(sub);
    subFolders_.clear();
    if (destination_.IsOpen())
        (void)destination_.RemoveEmptyFolder(stagingName_);
    done_ = true;
}

} // namespace geo
