#include "platform/AppPaths.h"
#include "platform/AppPaths_p.h"

#include <cstdlib>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace detail {

namespace {

// $<xdgVariable>/velmora when that names an absolute folder, else ~/<underHome>/velmora.
std::string XdgDir(const char* xdgVariable, const char* underHome) {
    if (const char* xdg = std::getenv(xdgVariable); xdg && *xdg == '/')
        return std::string(xdg) + "/velmora";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/" + underHome + "/velmora";
    return {};
}

} // namespace

std::string UserConfigDir() {
    return XdgDir("XDG_CONFIG_HOME", ".config");
}

std::string UserStateDir() {
    return XdgDir("XDG_STATE_HOME", ".local/state");
}

std::string UserCacheDir() {
    return XdgDir("XDG_CACHE_HOME", ".cache");
}

void KeepToOwner(const std::string& dir) {
    ::chmod(dir.c_str(), 0700); // as the XDG rules ask of a folder they make
}

} // namespace detail

std::string ProgramDir() {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return ".";
    std::string exe(buf, static_cast<size_t>(n));
    auto slash = exe.rfind('/');
    return slash == 0 ? std::string("/") : exe.substr(0, slash);
}

} // namespace platform
