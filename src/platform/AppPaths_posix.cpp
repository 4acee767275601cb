#include "platform/AppPaths.h"

#include "platform/Files.h"
#include "platform/RawFile.h"

#include <cstdlib>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

std::string UserConfigDir() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/')
        return std::string(xdg) + "/velmora";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.config/velmora";
    return {};
}

void CarryOverOldSettings(const std::string& old, const std::string& dir) {
    for (const std::string& name : SettingsFileNames()) {
        std::string bytes;
        // A file that cannot be carried over only means its program starts from its defaults.
        if (IsRegularFile(JoinPath(old, name)) && ReadWholeFile(JoinPath(old, name), bytes).ok())
            (void)WriteFileAtomic(JoinPath(dir, name), bytes);
    }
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

const std::vector<std::string>& SettingsFileNames() {
    static const std::vector<std::string> names = {"vlm.ini", "tolva.ini"};
    return names;
}

std::string SettingsDir() {
    return SettingsDirOf(ProgramDir());
}

std::string SettingsDirOf(const std::string& programDir) {
    if (const char* dir = std::getenv("VELMORA_CONFIG_DIR"); dir && *dir)
        return dir;
    if (IsRegularFile(JoinPath(programDir, PortableMarkerName)))
        return programDir;
    std::string dir = UserConfigDir();
    if (dir.empty()) // no home at all: the working folder rather than the program's
        return ".";
    if (!IsDirectory(dir) && MakeDirs(dir)) {
        ::chmod(dir.c_str(), 0700); // as the XDG rules ask of a folder they make
        CarryOverOldSettings(programDir, dir);
    }
    return dir;
}

std::string SettingsFilePath(const std::string& fileName) {
    return JoinPath(SettingsDir(), fileName);
}

std::string ProgramFilePath(const std::string& fileName) {
    return JoinPath(ProgramDir(), fileName);
}

std::string ProgramDataFilePath(const std::string& fileName) {
    return ProgramDataFilePathOf(ProgramDir(), fileName);
}

std::string ProgramDataFilePathOf(const std::string& programDir, const std::string& fileName) {
    std::string beside = JoinPath(programDir, fileName);
    if (PathExists(beside))
        return beside;
    const std::string installed = PathDir(programDir) + "/share/velmora/" + fileName;
    return PathExists(installed) ? installed : beside;
}

} // namespace platform
