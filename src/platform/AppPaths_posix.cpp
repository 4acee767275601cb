#include "platform/AppPaths.h"

#include <cstdlib>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

std::string UserConfigDir() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        return std::string(xdg) + "/velmora";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.config/velmora";
    return ProgramDir();
}

} // namespace

std::string ProgramDir() {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return ".";
    std::string exe(buf, static_cast<size_t>(n));
    auto slash = exe.rfind('/');
    return slash == 0 ? std::string("/") : exe.substr(0, slash);
}

std::string ProgramFilePath(const std::string& fileName) {
    return ProgramDir() + "/" + fileName;
}

std::string SettingsFilePath(const std::string& fileName) {
    if (const char* dir = std::getenv("VELMORA_CONFIG_DIR"); dir && *dir)
        return std::string(dir) + "/" + fileName;
    std::string dir = ProgramDir();
    if (access(dir.c_str(), W_OK) != 0) {
        dir = UserConfigDir();
        // Two levels at most: ~/.config and ~/.config/velmora.
        auto parent = dir.substr(0, dir.rfind('/'));
        mkdir(parent.c_str(), 0755);
        mkdir(dir.c_str(), 0755);
    }
    return dir + "/" + fileName;
}

} // namespace platform
