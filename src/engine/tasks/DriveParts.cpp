/*
 * Splits paths into a drive and the names below it, by text alone for the Windows form and by a
 * mount table lookup on the resolved path for the other. PathParts puts the drive first, even when
 * it is empty, and cuts the names from the text after it, so the drive has to be a prefix of the
 * text that is split.
 */
#include "engine/tasks/DriveParts.h"

#include "platform/Names.h"

namespace tolva {
namespace {

std::vector<std::string> SplitNames(const std::string& text, size_t from, char sep) {
    std::vector<std::string> names;
    size_t i = from;
    while (i < text.size()) {
        size_t j = text.find(sep, i);
        if (j == std::string::npos)
            j = text.size();
        // Empty names are dropped, so the separator left after a drive adds nothing:
        // "C:\maps\a.jpg" split from 2 gives "maps" and "a.jpg".
        if (j > i)
            names.push_back(text.substr(i, j - i));
        i = j + 1;
    }
    return names;
}

} // namespace

std::string TWindowsDriveParts::DrivePart(const std::string& path) const {
    if (path.rfind("\\\\", 0) == 0) {
        size_t server = path.find('\\', 2);
        if (server == std::string::npos)
            return path;
        size_t share = path.find('\\', server + 1);
        // With no backslash after the share, find gives npos and substr takes the whole path.
        return path.substr(0, share);
    }
    if (path.size() >= 2 && path[1] == ':')
        return path.substr(0, 2);
    return {};
}

std::vector<std::string> TWindowsDriveParts::PathParts(const std::string& path) const {
    std::string drive = DrivePart(path);
    std::vector<std::string> parts{drive};
    auto names = SplitNames(path, drive.size(), '\\');
    parts.insert(parts.end(), names.begin(), names.end());
    return parts;
}

std::string TWindowsDriveParts::Join(const std::string& dir, const std::string& name) const {
    return dir + "\\" + name;
}

int TWindowsDriveParts::Compare(const std::string& a, const std::string& b) const {
    return platform::AsciiCompareAsLower(a, b);
}

TMountDriveParts::TMountDriveParts() : mounts_(platform::MountTable::Read()) {}

std::string TMountDriveParts::DrivePart(const std::string& path) const {
    const platform::MountEntry* m = mounts_.Find(canonical_.Resolve(path));
    return m ? m->MountPoint : std::string();
}

std::vector<std::string> TMountDriveParts::PathParts(const std::string& path) const {
    std::string c = canonical_.Resolve(path);
    const platform::MountEntry* m = mounts_.Find(c);
    std::string drive = m ? m->MountPoint : std::string();
    std::vector<std::string> parts{drive};
    // Splits the resolved text, because the mount point's length counts there and not in path as
    // given: "/mnt/d/a/b" under "/mnt/d" gives "/mnt/d", "a", "b".
    auto names = SplitNames(c, drive.size(), '/');
    parts.insert(parts.end(), names.begin(), names.end());
    return parts;
}

std::string TMountDriveParts::Join(const std::string& dir, const std::string& name) const {
    // The root mount already ends in a slash: "/" and "home" give "/home", not "//home".
    return !dir.empty() && dir.back() == '/' ? dir + name : dir + "/" + name;
}

bool TMountDriveParts::FoldsCase(const std::string& path) const {
    return platform::NamesFoldCase(path);
}

int TMountDriveParts::Compare(const std::string& a, const std::string& b) const {
    return a.compare(b) < 0 ? -1 : a == b ? 0 : 1;
}

std::unique_ptr<TDriveParts> NativeDriveParts() {
#ifdef _WIN32
    return std::make_unique<TWindowsDriveParts>();
#else
    return std::make_unique<TMountDriveParts>();
#endif
}

} // namespace tolva
