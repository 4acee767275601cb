#pragma once

#include <string>
#include <vector>

namespace platform {

/// Folder of the running program's executable, without a trailing separator.
std::string ProgramDir();

/// The name of the marker file that puts a copy of the programs in portable mode: where it stands
/// beside the executable, the settings live there too, as portable programs keep them.
inline constexpr const char* PortableMarkerName = "velmora-portable.ini";

/// The settings files of all programs, carried over from the program folder once (see SettingsDir).
std::vector<std::string> SettingsFileNames();

/// The folder of the settings files, the same for all programs of one user:
/// - VELMORA_CONFIG_DIR when set (tests, special set-ups);
/// - the program's folder in portable mode (the marker file stands beside the executable);
/// - otherwise the user's configuration folder ($XDG_CONFIG_HOME/velmora, ~/.config/velmora).
/// The user's folder is made when missing. When it is made, settings that an earlier version wrote
/// beside the executable are copied into it, so that nobody loses them; the program folder itself is
/// never written outside portable mode.
std::string SettingsDir();
/// SettingsDir for a program that lies in programDir.
std::string SettingsDirOf(const std::string& programDir);

/// The folder of what the programs keep between runs that is no setting (the journal of changes), the
/// same for all programs of one user:
/// - VELMORA_STATE_DIR when set (tests, special set-ups);
/// - the program's folder in portable mode;
/// - otherwise the user's state folder ($XDG_STATE_HOME/velmora, ~/.local/state/velmora; on Windows
///   %LOCALAPPDATA%\velmora, which stays on this computer).
/// Not made here: whoever first writes there makes it.
std::string StateDir();

/// The folder of what the programs keep only to be faster (the map catalogue): deleting it loses nothing.
/// - VELMORA_CACHE_DIR when set (tests, special set-ups);
/// - the program's folder in portable mode;
/// - otherwise the user's cache folder ($XDG_CACHE_HOME/velmora, ~/.cache/velmora; on Windows
///   %LOCALAPPDATA%\velmora).
/// Not made here: whoever first writes there makes it.
std::string CacheDir();

/// Full path of a settings file such as "vlm.ini" or "tolva.ini" in SettingsDir().
std::string SettingsFilePath(const std::string& fileName);

/// Full path of a file that lies beside the executable (the map viewer's API library).
std::string ProgramFilePath(const std::string& fileName);

/// Full path of a file shipped with the programs (controller.ini, help_ru.htm): beside the executable
/// in a build tree or a portable copy, in share/velmora next to the executable's bin folder in an
/// installed copy. When neither exists, the path beside the executable, for the error message.
std::string ProgramDataFilePath(const std::string& fileName);
/// ProgramDataFilePath for a program that lies in programDir.
std::string ProgramDataFilePathOf(const std::string& programDir, const std::string& fileName);

} // namespace platform
