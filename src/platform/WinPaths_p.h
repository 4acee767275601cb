#pragma once

// Paths and errors at the Windows boundary. Private to the Windows platform files.
//
// Inside the program a path is a std::string of bytes, as everywhere. On Windows each name of a path is
// taken as UTF-8 when its bytes are valid UTF-8, and otherwise in the system's ANSI code page (1251 on a
// Russian system): calibration files name their images in that code page, so an image line read from a map
// finds its file, while names that come from the system (folder listings, the program's folder) are handed
// out as UTF-8. The wide (UTF-16) form exists only for the call into the system.

#include "platform/Result.h"

#include <string>
#include <string_view>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

// The platform's own DeleteFile is meant in these files, not the system's macro.
#undef DeleteFile

namespace platform::detail {

/// The bytes as UTF-16: UTF-8 when they are valid UTF-8, otherwise in the code page codePage.
std::wstring WidenBytes(std::string_view bytes, unsigned codePage = CP_ACP);

/// UTF-16 from the system as UTF-8 bytes.
std::string NarrowToUtf8(std::wstring_view wide);

/// The path as the wide file APIs take it: made absolute against the current folder, "/" turned into "\",
/// "." and ".." taken out, and given the "\\?\" prefix ("\\?\UNC\" for a share), so that paths longer
/// than MAX_PATH work. Empty for an empty path.
std::wstring LongPath(const std::string& path);

/// The nearest existing folder of path (path itself when it is one), absolute; empty when there is none.
std::string ExistingFolderOf(const std::string& path);

/// A Windows error code as the nearest C error number, so that callers test one set of numbers (ENOENT,
/// EEXIST, EACCES, ENOSPC, ...) on every system. Codes with no counterpart give EIO.
int ErrnoFromWin32(DWORD code);

/// The error of a Windows call that failed with code: its C error number and the system's own text.
Error ErrorFromWin32(DWORD code, const std::string& path = {});

/// The error of the Windows call that just failed (GetLastError).
Error LastWin32Error(const std::string& path = {});

} // namespace platform::detail
