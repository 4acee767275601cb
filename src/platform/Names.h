#pragma once

// The Windows rules for file names, applied on every platform: map collections travel to Windows
// PCs and FAT-formatted device cards, so a name that Windows refuses must be refused here too.

#include <cstddef>
#include <string>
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

// Letter case of file names, extensions and settings keys: only the ASCII letters A to Z and a to z
// change, whatever the locale. The C library's tolower follows the locale the program runs in, which
// in a Turkish one makes 'I' a dotless i, so the same two names would match on one machine and not on
// another. Other bytes (UTF-8, code-page Cyrillic) stay as they are.

constexpr char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr char AsciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string AsciiLowerString(std::string_view text);

/// A path as a file system that ignores letter case compares it: ASCII, Latin-1 and Cyrillic capitals
/// of UTF-8 text lowered, every separator written "/". Two paths with the same folded form may be one
/// file on a Windows disk, a FAT card or a share, whatever the system that writes them.
std::string FoldedPath(std::string_view path);

/// Whether the two texts are the same but for the letter case of ASCII letters.
bool AsciiEqual(std::string_view a, std::string_view b);

/// Negative, zero or positive as a sorts before, with or after b, byte values compared unsigned with
/// the ASCII letters taken as upper case; a prefix sorts first. This is the map list's order.
int AsciiCompareAsUpper(std::string_view a, std::string_view b);

/// The same with the ASCII letters taken as lower case, the order of the copy engine's lists. The two
/// orders differ only where one of [ \ ] ^ _ ` meets a letter.
int AsciiCompareAsLower(std::string_view a, std::string_view b);

} // namespace platform
