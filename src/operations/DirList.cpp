#include "operations/DirList.h"

#include "platform/Names.h"

#include <algorithm>

namespace velmora {
namespace {

auto Position(const std::vector<std::string>& dirs, const std::string& dir) {
    return std::lower_bound(dirs.begin(), dirs.end(), dir, [](const std::string& a, const std::string& b) {
        return platform::AsciiCompareAsUpper(a, b) < 0;
    });
}

} // namespace

void TDirList::Add(const std::string& dir) {
    auto at = Position(dirs_, dir);
    if (at == dirs_.end() || platform::AsciiCompareAsUpper(*at, dir) != 0)
        dirs_.insert(at, dir);
}

bool TDirList::Contains(const std::string& dir) const {
    auto at = Position(dirs_, dir);
    return at != dirs_.end() && platform::AsciiCompareAsUpper(*at, dir) == 0;
}

} // namespace velmora
