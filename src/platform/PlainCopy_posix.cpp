/*
 * Copies a regular file into a temporary one beside the destination, then renames it into place.
 * The kernel moves the bytes where it can, with a read and write loop as fallback. Each failure
 * path saves errno before cleaning up, because the caller learns the reason from it.
 */
#include "platform/PlainCopy.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/Files.h"

namespace platform {

namespace {

bool CopyByReadWrite(int in, int out) {
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return true;
        // One write may take only part of the buffer, so the rest is offered again.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer.data() + done, static_cast<size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            done += w;
        }
    }
}

bool CopyContent(int in, int out) {
    bool first = true;
    for (;;) {
        // Null offsets make the call use and advance both file positions, so each round continues
        // where the last stopped.
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // Kernels and file systems that cannot do it in-kernel say so on the first call.
            if (first && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP))
                return CopyByReadWrite(in, out);
            return false;
        }
        if (n == 0)
            return true;
        first = false;
    }
}

} // namespace

bool CopyFileReplacing(const std::string& from, const std::string& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int code = S_ISDIR(st.st_mode) ? EISDIR : (errno != 0 ? errno : EINVAL);
        ::close(in);
        errno = code;
        return false;
    }
    std::string dir = PathDir(to);
    // rename cannot cross file systems, so the temporary file must lie in the destination's
    // folder.
    std::string temp = JoinPath(dir.empty() ? "." : dir, "." + PathName(to) + ".XXXXXX");
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    const int out = ::mkostemp(name.data(), O_CLOEXEC);
    if (out < 0) {
        const int code = errno;
        ::close(in);
        errno = code;
        return false;
    }
    const timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
    // The time is set last, since writing content would change it again; fchmod replaces the
    // private mode mkostemp gives.
    bool ok = CopyContent(in, out) && ::fchmod(out, st.st_mode & 07777) == 0 && ::futimens(out, times) == 0;
    int code = ok ? 0 : errno;
    // Some file systems report a failed write only at close, so this must succeed before the
    // rename.
    if (::close(out) != 0 && ok) {
        ok = false;
        code = errno;
    }
    ::close(in);
    if (ok && ::rename(name.data(), to.c_str()) != 0) {
        ok = false;
        code = errno;
    }
    if (!ok) {
        ::unlink(name.data());
        errno = code;
    }
    return ok;
}

} // namespace platform
