#pragma once

#include <string>

namespace platform {

/// Folder of the running program's executable, without a trailing separator.
std::string ProgramDir();

/// Full path of a settings file such as "vlm.ini" or "tolva.ini".
///
/// Settings live beside the programs, so that all programs of one copy share them. Where that folder
/// is not writable (an installed copy) the per-user configuration folder is used instead, the same
/// one for all programs. VELMORA_CONFIG_DIR, when set, names the folder outright; tests and portable
/// set-ups use it.
std::string SettingsFilePath(const std::string& fileName);

/// Full path of a file shipped beside the programs (controller.ini, help_ru.htm).
std::string ProgramFilePath(const std::string& fileName);

} // namespace platform
