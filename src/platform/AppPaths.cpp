#include "platform/AppPaths.h"

#include "platform/Files.h"
#include "platform/RawFile.h"

#include "platform/AppPaths_p.h"

#include <cstdlib>

namespace platform {
namespace {

void CarryOverOldSettings(const std::string& old, const std::string& dir) {
    for (const std::string& name : SettingsFileNames()) {
        std::string bytes;
        // A file that cannot be carried over only means its program starts from its defaults.
        if (IsRegularFile(JoinPath(old, name)) && ReadWholeFile(JoinPath(old, name), bytes).ok())
            (void)WriteFileAtomic(JoinPath(dir, name), bytes);
    }
}

// The folder named by overrideVariable when set; the program's own folder when it runs portable; else the
// user's folder of that kind, or the current one when there is none.
std::string PerUserDir(const char* overrideVariable, std::string (*userDir)()) {
    if (const char* dir = std::getenv(overrideVariable); dir && *dir)
        return dir;
    std::string programDir = ProgramDir();
    if (IsRegularFile(JoinPath(programDir, PortableMarkerName)))
        return programDir;
    std::string dir = userDir();
    return dir.empty() ? std::string(".") : dir;
}

} // namespace

std::vector<std::string> SettingsFileNames() {
    return {"vlm.ini", "tolva.ini"};
}

std::string SettingsDir() {
    return SettingsDirOf(ProgramDir());
}

std::string SettingsDirOf(const std::string& programDir) {
    if (const char* dir = std::getenv("VELMORA_CONFIG_DIR"); dir && *dir)
        return dir;
    if (IsRegularFile(JoinPath(programDir, PortableMarkerName)))
        return programDir;
    std::string dir = detail::UserConfigDir();
    if (dir.empty()) // no home at all: the working folder rather than the program's
        return ".";
    if (!IsDirectory(dir) && MakeDirs(dir)) {
        detail::KeepToOwner(dir);
        CarryOverOldSettings(programDir, dir);
    }
    return dir;
}

std::string StateDir() {
    return PerUserDir("VELMORA_STATE_DIR", detail::UserStateDir);
}

std::string CacheDir() {
    return PerUserDir("VELMORA_CACHE_DIR", detail::UserCacheDir);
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
