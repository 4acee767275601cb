#pragma once

// Row texts and log lines are the bytes the map files hold; they are decoded only to be shown.
//
// Text that is valid UTF-8 is shown as UTF-8. Anything else is taken as Windows code page 1251, in which
// most of these collections were written (Cyrillic map and image names). The choice is made per text, so
// a list mixing files of both kinds shows both right; the bytes themselves are never changed.

#include <QString>

#include <string>
#include <string_view>

namespace velmora {

QString DisplayText(std::string_view bytes);

/// A path as the file dialogs give it, as the bytes the file system knows it by.
std::string FileSystemBytes(const QString& path);

} // namespace velmora
