#pragma once

// Existence and validity tests for paths and names.

#include <string>
#include <string_view>
#include <vector>

namespace mapfiles {

/// Whether a file or directory of that path exists. A relative path is taken from the current
/// directory; a Windows path such as E:\maps\a.jpg is an ordinary (missing) name on Linux.
bool ShellPathExists(const std::string& path);

/// Whether the path is an existing directory.
bool ShellPathIsDir(const std::string& path);

/// Whether every component of the path (split at "/" and "\") is acceptable as a file name on
/// Windows: no trailing dot or blank, no reserved device name, none of * ? " < > | : and no control
/// character, at most 255 bytes. A leading drive ("C:") and the long-path prefix \\?\ are allowed.
/// An empty path is not valid.
bool IsValidPath(const std::string& path);

/// Whether a name holds none of NUL, the control characters 1 to 31 and " / < > | : \ .
/// The asterisk and the question mark pass here; IsValidPath refuses them.
bool IsValidNameChars(std::string_view name);

/// Length of the common directory of the paths: the 1-based position of the last native separator
/// inside the prefix common to all paths, compared as the file system compares names (letter case
/// heeded where it tells names apart, the case of ASCII letters ignored on Windows);
/// 0 when that prefix is shorter than 3 characters or holds no separator. The paths are native
/// directories (list captions), so the separator is "/" here and "\" on Windows.
int CommonDirLength(const std::vector<std::string>& paths);

} // namespace mapfiles
