#include "platform/Disks.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <linux/fs.h>
#include <set>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace platform {
namespace {

// Mount points in the mount table escape blanks, tabs, newlines and backslashes as octal.
std::string Unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        bool octal = s[i] == '\\' && i + 3 < s.size();
        for (size_t k = 1; octal && k <= 3; ++k)
            octal = s[i + k] >= '0' && s[i + k] <= '7';
        if (octal) {
            out += static_cast<char>(std::strtol(s.substr(i + 1, 3).c_str(), nullptr, 8));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

// statvfs of the nearest existing parent.
bool StatFs(const std::string& path, struct statvfs& out) {
    std::string c = CanonicalPath(path);
    while (!c.empty()) {
        if (::statvfs(c.c_str(), &out) == 0)
            return true;
        if (c == "/")
            return false;
        auto slash = c.rfind('/');
        c = slash == 0 ? "/" : c.substr(0, slash);
    }
    return false;
}

std::string ReadFirstLine(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::string line;
    std::getline(in, line);
    return line;
}

bool ParseDevNumber(const std::string& text, unsigned& major, unsigned& minor) {
    return std::sscanf(text.c_str(), "%u:%u", &major, &minor) == 2;
}

bool Trace(unsigned major, unsigned minor, const std::string& sysRoot, std::set<std::string>& disks,
           int depth) {
    namespace fs = std::filesystem;
    if (depth > 16)
        return false;
    std::error_code ec;
    fs::path dev = fs::canonical(
        fs::path(sysRoot) / "dev/block" / (std::to_string(major) + ":" + std::to_string(minor)), ec);
    if (ec)
        return false;
    if (fs::exists(dev / "partition", ec))
        dev = dev.parent_path();

    if (fs::exists(dev / "loop/backing_file", ec)) {
        struct stat st {};
        std::string backing = ReadFirstLine(dev / "loop/backing_file");
        if (backing.empty() || ::stat(backing.c_str(), &st) != 0)
            return false;
        return Trace(::major(st.st_dev), ::minor(st.st_dev), sysRoot, disks, depth + 1);
    }

    fs::path slaves = dev / "slaves";
    if (fs::is_directory(slaves, ec) && !fs::is_empty(slaves, ec)) {
        for (const auto& e : fs::directory_iterator(slaves, ec)) {
            unsigned ma = 0, mi = 0;
            if (!ParseDevNumber(ReadFirstLine(e.path() / "dev"), ma, mi) ||
                !Trace(ma, mi, sysRoot, disks, depth + 1))
                return false;
        }
        return !ec;
    }
    disks.insert(dev.filename().string());
    return true;
}

std::vector<std::string> DisksOfPath(const std::string& path, const std::string& sysRoot) {
    std::string c = CanonicalPath(path);
    MountTable table = MountTable::Read();
    const MountEntry* m = table.Find(c);
    if (!m)
        return {};
    auto disks = WholeDisksOf(m->Major, m->Minor, sysRoot);
    if (disks.empty() && m->Source.rfind("/dev/", 0) == 0) {
        // File systems such as btrfs report an anonymous device number; their source names the device.
        struct stat st {};
        if (::stat(m->Source.c_str(), &st) == 0 && S_ISBLK(st.st_mode))
            disks = WholeDisksOf(::major(st.st_rdev), ::minor(st.st_rdev), sysRoot);
    }
    return disks;
}

} // namespace

std::string CanonicalPath(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path p = fs::absolute(path.empty() ? fs::path(".") : fs::path(path), ec);
    if (ec)
        return {};
    p = p.lexically_normal();
    fs::path tail;
    for (;;) {
        fs::path c = fs::canonical(p, ec);
        if (!ec) {
            fs::path r = tail.empty() ? c : (c / tail).lexically_normal();
            std::string s = r.string();
            if (s.size() > 1 && s.back() == '/')
                s.pop_back();
            return s;
        }
        if (!p.has_relative_path())
            return {};
        fs::path name = p.filename();
        if (name.empty()) { // "dir/" after normalisation
            p = p.parent_path();
            continue;
        }
        tail = tail.empty() ? name : name / tail;
        p = p.parent_path();
    }
}

std::string CanonicalPathCache::Resolve(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0 || slash + 1 == path.size())
        return CanonicalPath(path);
    std::string leaf = path.substr(slash + 1);
    struct stat st {};
    if (leaf == "." || leaf == ".." || (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)))
        return CanonicalPath(path);
    std::string dir = path.substr(0, slash);
    auto it = dirs_.find(dir);
    if (it == dirs_.end())
        it = dirs_.emplace(dir, CanonicalPath(dir)).first;
    if (it->second.empty())
        return {};
    return it->second == "/" ? "/" + leaf : it->second + "/" + leaf;
}

MountTable MountTable::Read() {
    MountTable t;
    std::ifstream in("/proc/self/mountinfo");
    std::string line;
    while (std::getline(in, line)) {
        // id parent major:minor root mountpoint options [optional fields...] - fstype source superoptions
        std::istringstream ls(line);
        std::string id, parent, devno, root, mountPoint;
        if (!(ls >> id >> parent >> devno >> root >> mountPoint))
            continue;
        std::string word;
        while (ls >> word && word != "-") {
        }
        MountEntry e;
        ls >> e.FsType >> e.Source;
        e.MountPoint = Unescape(mountPoint);
        e.Source = Unescape(e.Source);
        ParseDevNumber(devno, e.Major, e.Minor);
        t.entries_.push_back(std::move(e));
    }
    return t;
}

std::string MountPointOf(const std::string& path) {
    MountTable t = MountTable::Read();
    const MountEntry* m = t.Find(CanonicalPath(path));
    return m ? m->MountPoint : std::string();
}

int64_t FreeSpace(const std::string& path) {
    struct statvfs s {};
    if (!StatFs(path, s))
        return 0;
    return static_cast<int64_t>(s.f_bavail) * static_cast<int64_t>(s.f_frsize);
}

int32_t ClusterSize(const std::string& path) {
    struct statvfs s {};
    if (!StatFs(path, s) || s.f_bsize > static_cast<unsigned long>(INT32_MAX))
        return 0;
    return static_cast<int32_t>(s.f_bsize);
}

bool IsNetworkPath(const std::string& path) {
    MountTable t = MountTable::Read();
    const MountEntry* m = t.Find(CanonicalPath(path));
    return m && IsNetworkFsType(m->FsType);
}

bool NamesFoldCase(const std::string& path) {
    std::string dir = path;
    struct stat st {};
    while (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        const auto slash = dir.find_last_of('/');
        if (slash == std::string::npos || dir == "/")
            return false;
        dir = slash == 0 ? "/" : dir.substr(0, slash);
    }
    struct statfs fs {};
    if (::statfs(dir.c_str(), &fs) != 0)
        return false;
    // The kernel's magic numbers of vfat/msdos, exfat, ntfs (the old driver) and ntfs3.
    constexpr unsigned long kFolding[] = {0x4d44, 0x2011BAB0, 0x5346544e, 0x7366746e};
    for (unsigned long magic : kFolding)
        if (static_cast<unsigned long>(fs.f_type) == magic)
            return true;
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    const bool folded = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_CASEFOLD_FL) != 0;
    ::close(fd);
    return folded;
}

std::vector<std::string> WholeDisksOf(unsigned major, unsigned minor, const std::string& sysRoot) {
    std::set<std::string> disks;
    if (!Trace(major, minor, sysRoot, disks, 0))
        return {};
    return {disks.begin(), disks.end()};
}

int SameDisk(const std::string& a, const std::string& b, const std::string& sysRoot) {
    auto da = DisksOfPath(a, sysRoot);
    auto db = DisksOfPath(b, sysRoot);
    if (da.empty() || db.empty())
        return 0;
    for (const auto& d : da) {
        if (std::find(db.begin(), db.end(), d) != db.end())
            return 1;
    }
    return 2;
}

bool DiskSpins(const std::string& path, const std::string& sysRoot) {
    namespace fs = std::filesystem;
    const auto disks = DisksOfPath(path, sysRoot);
    if (disks.empty())
        return false;
    for (const auto& d : disks) {
        const fs::path block = fs::path(sysRoot) / "block" / d;
        if (ReadFirstLine(block / "queue/rotational") != "1")
            return false;
        std::error_code ec;
        const std::string device = fs::canonical(block / "device", ec).string();
        for (const char* virtualBus : {"/virtio", "/vbd-", "/VMBUS"})
            if (ec || device.find(virtualBus) != std::string::npos)
                return false;
    }
    return true;
}

} // namespace platform
