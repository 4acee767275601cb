#pragma once

// The Windows rules for file names, applied on every platform: map collections travel to Windows
// PCs and FAT-formatted device cards, so a name that Windows refuses must be refused here too.

#include <cstddef>
#include <string_view>

namespace platform {

/// Longest name of one path component that Windows file systems accept, in bytes.
inline constexpr size_t MaxNameComponent = 255;

/// Whether the name is one of Windows' reserved device names (CON, PRN, AUX, NUL, COM1 to COM9,
/// LPT1 to LPT9), in any letter case and also with an extension ("nul.txt", "Com1.map").
/// Blanks before the extension do not help ("CON .txt" is still the console).
bool IsReservedDeviceName(std::string_view name);

/// Whether one path component (no separators) is acceptable to Windows as a file or folder name:
/// not empty, not ending in a dot or a blank, not a reserved device name, no control character
/// (codes 0 to 31), none of * ? " < > | : and at most MaxNameComponent bytes.
bool IsValidWindowsName(std::string_view name);

} // namespace platform
