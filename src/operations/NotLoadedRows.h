#pragma once

// Rows whose map file failed to load hold no lines, lines cut short where the reader stopped, or lines of an
// earlier read, and item data only as far as the reader got: written back or copied, they would put a
// damaged file where a map was. Every command that writes or copies map files first takes such rows off the
// marked rows, whoever marked them.

#include "operations/CommandHost.h"
#include "operations/MapList.h"

#include <string>

namespace velmora {

/// Why the row's lines must not be written anywhere: the reason its file failed to load, or that the file
/// was never read; empty when they are the whole file as last read.
std::string NotLoadedReason(const TMapRow& row);

/// Unmarks each marked row with a NotLoadedReason, logging "<map path> - not loaded, skipped: <reason>" and
/// reporting it to host.Failed; the other rows keep their marks. A marked row whose file is one that an
/// earlier marked row already names (the same device and inode, reached under another spelling: a folder
/// loaded twice, a link to it, a hard link) is unmarked too, logging "<map path> - the same file as
/// <first path>, skipped": each map is processed once. A command that writes or copies map files calls it
/// before it looks at its marked rows.
void SkipRowsNotLoaded(TMapRows& rows, ICommandHost& host);

} // namespace velmora
