#include "platform/Files.h"

namespace platform {

std::string JoinPath(std::string_view dir, std::string_view name) {
    if (dir.empty())
        return std::string(name);
    std::string out;
    out.reserve(dir.size() + 1 + name.size());
    out.append(dir);
    out += PathSeparator;
    out.append(name);
    return out;
}

std::string PathDir(std::string_view path) {
    size_t p = path.rfind(PathSeparator);
    if (p == std::string_view::npos)
        return {};
    if (p == 0)
        return std::string(1, PathSeparator);
    return std::string(path.substr(0, p));
}

bool IsBelowFolder(std::string_view path, std::string_view folder) {
    if (folder.empty() || path.size() <= folder.size() || path.substr(0, folder.size()) != folder)
        return false;
    // The root ends in its separator; every other folder is followed by one in a path below it.
    return folder.back() == PathSeparator || path[folder.size()] == PathSeparator;
}

std::string PathName(std::string_view path) {
    size_t p = path.rfind(PathSeparator);
    return std::string(p == std::string_view::npos ? path : path.substr(p + 1));
}

} // namespace platform
