#include "mapfiles/PathTests.h"

#include "platform/Files.h"
#include "platform/Names.h"

#include <algorithm>

namespace mapfiles {

bool ShellPathExists(const std::string& path) {
    return platform::PathExists(path);
}

bool ShellPathIsDir(const std::string& path) {
    return platform::IsDirectory(path);
}

bool IsValidPath(const std::string& path) {
    if (path.empty())
        return false;
    std::string_view rest = path;
    // The long-path prefix is not a component.
    if (rest.starts_with("\\\\?\\"))
        rest.remove_prefix(4);
    bool first = true;
    while (true) {
        size_t sep = rest.find_first_of("/\\");
        std::string_view part = rest.substr(0, sep);
        // Empty parts come from a leading separator (a root) or doubled ones; they name nothing.
        bool drive = first && part.size() == 2 && part[1] == ':' &&
                     ((part[0] >= 'A' && part[0] <= 'Z') || (part[0] >= 'a' && part[0] <= 'z'));
        if (!part.empty() && !drive && !platform::IsValidWindowsName(part))
            return false;
        if (sep == std::string_view::npos)
            break;
        rest.remove_prefix(sep + 1);
        first = false;
    }
    return true;
}

bool IsValidNameChars(std::string_view name) {
    for (char c : name) {
        auto u = static_cast<unsigned char>(c);
        if (u < 32)
            return false;
        switch (c) {
        case '"':
        case '/':
        case '<':
        case '>':
        case '|':
        case ':':
        case '\\':
            return false;
        default:
            break;
        }
    }
    return true;
}

int CommonDirLength(const std::vector<std::string>& paths) {
    if (paths.empty())
        return 0;
    size_t n = paths[0].size();
    for (const auto& p : paths)
        n = std::min(n, p.size());
    const std::string& first = paths[0];
    size_t p = 0;
    for (; p < n; ++p) {
        // Where names heed letter case, "Topo" and "topo" are two folders, none of them common.
        bool same = std::all_of(paths.begin(), paths.end(), [&](const std::string& s) {
            return platform::FileNamesHeedCase ? s[p] == first[p]
                                               : platform::AsciiLower(s[p]) == platform::AsciiLower(first[p]);
        });
        if (!same)
            break;
    }
    if (p < 3)
        return 0;
    size_t last = first.find_last_of(platform::PathSeparators, p - 1);
    return last == std::string::npos ? 0 : static_cast<int>(last + 1);
}

} // namespace mapfiles
