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
    size_t p = path.find_last_of(PathSeparators);
    if (p == std::string_view::npos)
        return {};
    // A root keeps its separator: "/" and, where drives have letters, "C:\".
    if (p == 0 || (!FileNamesHeedCase && p == 2 && path[1] == ':'))
        return std::string(path.substr(0, p + 1));
    return std::string(path.substr(0, p));
}

bool IsBelowFolder(std::string_view path, std::string_view folder) {
    if (folder.empty() || path.size() <= folder.size() || path.substr(0, folder.size()) != folder)
        return false;
    // The root ends in its separator; every other folder is followed by one in a path below it.
    return PathSeparators.find(folder.back()) != std::string_view::npos ||
           PathSeparators.find(path[folder.size()]) != std::string_view::npos;
}

std::string PathName(std::string_view path) {
    size_t p = path.find_last_of(PathSeparators);
    return std::string(p == std::string_view::npos ? path : path.substr(p + 1));
}

} // namespace platform
