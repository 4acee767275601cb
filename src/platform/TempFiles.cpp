#include "platform/TempFiles.h"

#include "platform/TempFiles_p.h"

namespace platform {

using detail::kTempPrefix;
using detail::kTempSuffix;

bool IsTempFileName(std::string_view name) {
    return name.size() == kTempPrefix.size() + 6 + kTempSuffix.size() &&
           name.substr(0, kTempPrefix.size()) == kTempPrefix &&
           name.substr(name.size() - kTempSuffix.size()) == kTempSuffix;
}

TTempFile::~TTempFile() {
    Discard();
}

TTempFile::TTempFile(TTempFile&& other) noexcept
    : fd_(other.fd_), path_(std::move(other.path_)), dir_(other.dir_), name_(std::move(other.name_)) {
    other.fd_ = -1;
    other.path_.clear();
    other.dir_ = -1;
    other.name_.clear();
}

TTempFile& TTempFile::operator=(TTempFile&& other) noexcept {
    if (this != &other) {
        Discard();
        fd_ = other.fd_;
        path_ = std::move(other.path_);
        dir_ = other.dir_;
        name_ = std::move(other.name_);
        other.fd_ = -1;
        other.path_.clear();
        other.dir_ = -1;
        other.name_.clear();
    }
    return *this;
}

void RemoveStaleTempFiles(const std::string& dir, std::vector<std::string>& removed) {
    std::vector<DirEntry> entries;
    if (!ListDirectory(dir, entries).ok())
        return;
    for (const DirEntry& e : entries) {
        if (e.IsDir || e.IsLink || !IsTempFileName(e.Name))
            continue;
        std::string path = JoinPath(dir, e.Name);
        if (detail::RemoveIfUnheld(path))
            removed.push_back(std::move(path));
    }
}

} // namespace platform
