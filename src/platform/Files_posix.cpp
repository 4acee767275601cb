#include "platform/Files.h"
#include "platform/Files_p.h"
#include "platform/PosixFiles_p.h"
#include "platform/TempFiles.h"
#include "platform/UniqueFd_posix_p.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

using FdCloser = detail::UniqueFd;

bool StatPath(const std::string& path, struct stat& st) {
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

// The system's text with a word on what was attempted in front, "write: No space left on device".
Error WithContext(int code, const char* what, const std::string& path) {
    Error e = Error::FromErrno(code, path);
    e.Text = std::string(what) + ": " + e.Text;
    return e;
}

} // namespace

namespace detail {

namespace {

mode_t ReadUmask() {
    // umask(2) can only be read by setting it, which races with other threads; the kernel
    // reports it in /proc/self/status, so read it from there when possible.
    if (FILE* f = std::fopen("/proc/self/status", "re")) {
        char line[256];
        mode_t mask = 0;
        bool found = false;
        while (std::fgets(line, sizeof line, f)) {
            if (std::strncmp(line, "Umask:", 6) == 0) {
                mask = static_cast<mode_t>(std::strtoul(line + 6, nullptr, 8));
                found = true;
                break;
            }
        }
        std::fclose(f);
        if (found)
            return mask;
    }
    mode_t old = ::umask(022);
    ::umask(old);
    return old;
}

} // namespace

Result<void> ReadToEnd(int fd, std::string& bytes, const std::string& path) {
    char buf[65536];
    while (true) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Error::FromLastErrno(path);
        if (n == 0)
            return {};
        bytes.append(buf, static_cast<size_t>(n));
    }
}

// Read once, as the program starts: a copy of many files asked for it at every file, four system calls each
// time. The programs set no umask of their own, so the one they started with holds throughout.
const mode_t kStartUmask = ReadUmask();

mode_t CurrentUmask() {
    return kStartUmask;
}

void SyncFolder(const std::string& dir) {
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace detail

bool PathExists(const std::string& path) {
    struct stat st;
    return StatPath(path, st);
}

bool IsDirectory(const std::string& path) {
    struct stat st;
    return StatPath(path, st) && S_ISDIR(st.st_mode);
}

bool IsRegularFile(const std::string& path) {
    struct stat st;
    return StatPath(path, st) && S_ISREG(st.st_mode);
}

bool NameExists(const std::string& path) {
    struct stat st;
    return !path.empty() && ::lstat(path.c_str(), &st) == 0;
}

bool IsPlainRegularFile(const std::string& path) {
    struct stat st;
    return !path.empty() && ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    return StatPath(a, sa) && StatPath(b, sb) && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

TFileStamp detail::StampOf(const struct stat& st) {
    TFileStamp stamp;
    stamp.Device = static_cast<uint64_t>(st.st_dev);
    stamp.Inode = static_cast<uint64_t>(st.st_ino);
    stamp.Size = static_cast<int64_t>(st.st_size);
    stamp.MtimeSec = static_cast<int64_t>(st.st_mtim.tv_sec);
    stamp.MtimeNsec = static_cast<int64_t>(st.st_mtim.tv_nsec);
    return stamp;
}

Result<void> GetFileStamp(const std::string& path, TFileStamp& stamp) {
    stamp = {};
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return Error::FromErrno(path.empty() ? ENOENT : errno, path);
    stamp = detail::StampOf(st);
    return Result<void>();
}

std::string ResolvedPath(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    return real ? std::string(real.get()) : std::string();
}

std::string AbsolutePath(const std::string& path) {
    if (path.empty())
        return path;
    std::string full = path;
    if (full[0] != PathSeparator) {
        std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), &std::free);
        if (cwd)
            full = JoinPath(cwd.get(), path);
    }
    // Split into components, dropping empty ones and ".".
    std::vector<std::string> parts;
    size_t lastUp = std::string::npos; // index in parts of the last ".."
    for (size_t start = 0; start <= full.size();) {
        size_t end = full.find(PathSeparator, start);
        if (end == std::string::npos)
            end = full.size();
        std::string part = full.substr(start, end - start);
        if (!part.empty() && part != ".") {
            if (part == "..")
                lastUp = parts.size();
            parts.push_back(std::move(part));
        }
        start = end + 1;
    }
    std::string head;
    size_t rest = 0;
    if (lastUp != std::string::npos) {
        for (size_t i = 0; i <= lastUp; ++i)
            head += PathSeparator + parts[i];
        std::unique_ptr<char, decltype(&std::free)> real(::realpath(head.c_str(), nullptr), &std::free);
        if (real) {
            head = real.get();
        } else {
            // A folder that does not exist yet: its ".." can only be taken by the text.
            std::vector<std::string> kept;
            for (size_t i = 0; i <= lastUp; ++i) {
                if (parts[i] != "..")
                    kept.push_back(parts[i]);
                else if (!kept.empty())
                    kept.pop_back();
            }
            head.clear();
            for (const auto& k : kept)
                head += PathSeparator + k;
        }
        if (head == "/")
            head.clear();
        rest = lastUp + 1;
    }
    for (size_t i = rest; i < parts.size(); ++i)
        head += PathSeparator + parts[i];
    return head.empty() ? std::string(1, PathSeparator) : head;
}

Result<void> ReadWholeFile(const std::string& path, std::string& bytes, TFileStamp* stamp) {
    bytes.clear();
    // O_NONBLOCK keeps open() from waiting on a FIFO; it has no effect on regular files.
    FdCloser fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.get() < 0)
        return Error::FromLastErrno(path);
    struct stat st;
    if (::fstat(fd.get(), &st) != 0)
        return Error::FromLastErrno(path);
    if (S_ISDIR(st.st_mode))
        return Error::FromErrno(EISDIR, path);
    if (!S_ISREG(st.st_mode))
        return Error{EINVAL, path, "not a regular file"};
    if (stamp)
        *stamp = detail::StampOf(st);

    // One read normally does it: a regular file gives a short read only at its end, so a short read
    // once the size fstat reported is in means the end (no second read to see it). The loop covers
    // files that grow or shrink meanwhile.
    const size_t expected = static_cast<size_t>(st.st_size);
    bytes.resize(expected + 1);
    size_t have = 0;
    for (;;) {
        if (have == bytes.size())
            bytes.resize(bytes.size() * 2);
        const size_t want = bytes.size() - have;
        ssize_t n = ::read(fd.get(), bytes.data() + have, want);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            int e = errno;
            bytes.clear();
            return Error::FromErrno(e, path);
        }
        have += static_cast<size_t>(n);
        if (n == 0 || (static_cast<size_t>(n) < want && have >= expected))
            break;
    }
    bytes.resize(have);
    return Result<void>();
}

namespace detail {

Result<std::string> FileToReplace(const std::string& path) {
    // Replace the file a symbolic link points to, not the link.
    std::string target = path;
    struct stat lst {};
    if (::lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
        std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
        if (!real)
            return WithContext(errno, "resolve link", path);
        target = real.get();
    }
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0 && S_ISDIR(old.st_mode))
        return Error::FromErrno(EISDIR, path);
    return target;
}

} // namespace detail

Result<void> ListDirectory(const std::string& dir, std::vector<DirEntry>& entries) {
    entries.clear();
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return Error::FromLastErrno(dir);
    struct DirCloser {
        void operator()(DIR* p) const { ::closedir(p); }
    };
    std::unique_ptr<DIR, DirCloser> guard(d);
    int dfd = ::dirfd(d);
    for (;;) {
        errno = 0;
        struct dirent* e = ::readdir(d);
        if (!e) {
            if (errno != 0) {
                int err = errno;
                entries.clear();
                return Error::FromErrno(err, dir);
            }
            break;
        }
        const char* name = e->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        DirEntry entry;
        entry.Name = name;
        switch (e->d_type) {
        case DT_DIR:
            entry.IsDir = true;
            break;
        case DT_REG:
            break;
        default: {
            // Links and file systems that do not fill d_type: ask for the entry itself.
            struct stat st;
            if (::fstatat(dfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                break;
            if (S_ISLNK(st.st_mode)) {
                entry.IsLink = true;
                struct stat target;
                if (::fstatat(dfd, name, &target, 0) == 0)
                    entry.IsDir = S_ISDIR(target.st_mode);
            } else {
                entry.IsDir = S_ISDIR(st.st_mode);
            }
            break;
        }
        }
        entries.push_back(std::move(entry));
    }
    return Result<void>();
}

} // namespace platform
