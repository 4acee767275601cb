#pragma once

// The directories in use: kept sorted, compared without regard to the case of ASCII letters, and
// free of duplicates. Of directories that differ only in letter case, the one added first is held;
// on a case-sensitive file system the other one is then not rescanned.

#include <string>
#include <vector>

namespace velmora {

class TDirList {
public:
    /// Adds the directory unless one equal to it (case-blind) is already held.
    void Add(const std::string& dir);
    void Clear() { dirs_.clear(); }
    int Count() const { return static_cast<int>(dirs_.size()); }
    bool Contains(const std::string& dir) const;

    const std::vector<std::string>& Items() const { return dirs_; }
    auto begin() const { return dirs_.begin(); }
    auto end() const { return dirs_.end(); }

private:
    std::vector<std::string> dirs_; // sorted by platform::AsciiCompareAsUpper
};

} // namespace velmora
