#pragma once

#include "mapfiles/MapItem.h"
#include "platform/FolderHandle.h"
#include "platform/TempFiles.h"

#include <string>

namespace mapfiles {

/// The bytes of a file made of these lines: every line followed by CR LF, the last one included.
std::string JoinMapLines(const TLines& lines);

/// Sets line i to a path, written in the encoding of the map's texts (platform::PathInEncoding), so that
/// the map viewer reads the line as the rest of the map. An error, the line unchanged, when the path holds
/// a name that encoding cannot write.
platform::Result<void> SetPathLine(TLines& lines, std::size_t i, std::string_view path);

/// Writes the lines as a new file at path (a copy), replacing any file there, through a temporary file
/// and a rename so that a failure never leaves a half-written map; a link at path is replaced, not
/// written through. The error's Path is the path, its Text "cannot be written: " and the reason.
platform::Result<void> SaveMapLines(const TLines& lines, const std::string& path);

/// Rewrites the map file at path with the lines, keeping its mode, owner, group and hard links. Refuses,
/// with the same kind of error, a file the user cannot write, a link out of the map's folder, and a file
/// that is no longer the one read (stamp), so that another program's change is never overwritten; a
/// file changed since it was read has the code platform::FileChangedError.
platform::Result<void> SaveMapInPlace(const TLines& lines, const std::string& path,
                                      const platform::TFileStamp& stamp);

/// The same two for the map file name in a folder reached through its handle.
platform::Result<void> SaveMapLines(const TLines& lines, const platform::TFolder& folder,
                                    std::string_view name);
platform::Result<void> SaveMapInPlace(const TLines& lines, const platform::TFolder& folder,
                                      std::string_view name, const platform::TFileStamp& stamp);

/// SaveMapInPlace up to the flush (platform::PrepareSaveInPlace): the same refusals and errors; the lines
/// wait in prepared for a flush together with other files and then take the map's name.
platform::Result<void> PrepareMapSave(const TLines& lines, const platform::TFolder& folder,
                                      std::string_view name, const platform::TFileStamp& stamp,
                                      platform::TTempFile& prepared);

} // namespace mapfiles
