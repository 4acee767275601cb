#pragma once

// The checks of the "List" menu over the marked rows, and the size total of the marked maps' images.
// They change nothing on disk and nothing in the rows. The uniqueness checks are also the preconditions of
// the flat copy (unique map file names) and of renaming by map name (the other three).

#include "operations/CommandHost.h"
#include "operations/MapList.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velmora {

// Keys are compared without regard to letter case, because the collections end up on Windows file systems
// where such names collide: names in UTF-8 are case-folded as Unicode, other bytes as the Windows Cyrillic
// code page the collections are usually written in (ASCII letters included).

/// No two marked rows share a "map file" text. False on a list without rows; true when none is marked.
/// repeated, when given, receives the first marked row whose key repeats an earlier one's (for the three
/// tests alike).
bool MapFileNamesUnique(const TMapRows& rows, const TMapRow** repeated = nullptr);
/// No two marked rows share map path + map name, that is the file a rename by map name would make.
bool MapDirNamesUnique(const TMapRows& rows, const TMapRow** repeated = nullptr);
/// No two marked rows share the folder their image actually lies in + map name.
bool ImageDirNamesUnique(const TMapRows& rows, const TMapRow** repeated = nullptr);

/// Why a map name cannot be a file name next to its map file (empty, only dots or blanks, a control
/// character, "/" or another character Windows refuses, a device name); empty when it can.
std::string MapNameProblem(const std::string& name, const std::string& mapFile);

/// Whether every marked row's map name can be a file name next to its map file. `selected` becomes the list's
/// new selection, one flag per row: exactly the marked rows whose name is not usable (all rows are visited).
bool MapNamesUsable(const TMapRows& rows, std::vector<bool>& selected);

/// Bytes of the image files of the marked correct rows; images that cannot be found add nothing.
std::uint64_t MarkedImagesSize(const TMapRows& rows);

// The menu commands. Each does nothing on a list without rows and then returns an empty vector. Otherwise it
// logs its own name, on "No" one line for each row it points at (a marked row that collides with an earlier
// one, "<map file> - same map file name as <map file>", or whose name cannot be a file name,
// "<map file> - <why>"), then its answer, "Yes" or "No"; it returns the rows it points at, one
// flag per row, for the window to select (all rows are visited). A collision points at both rows.

inline constexpr const char* CheckUniqueCaption = "Check if map file names are unique";
inline constexpr const char* CheckMapNamesCaption = "Check if map names applicable for file names";
inline constexpr const char* CheckMapPathsCaption = "Check if map path + map name are unique";
inline constexpr const char* CheckImagePathsCaption = "Check if image path + map name are unique";

std::vector<bool> CheckUnique(const TMapRows& rows, ICommandHost& host);
std::vector<bool> CheckMapNames(const TMapRows& rows, ICommandHost& host);
std::vector<bool> CheckMapNamesAndMapPathsAreUnique(const TMapRows& rows, ICommandHost& host);
std::vector<bool> CheckMapNamesAndImagePathsAreUnique(const TMapRows& rows, ICommandHost& host);
/// "Calculate map image files size": logs an empty line and "Map images take " with the formatted total.
void CalcImagesSize(const TMapRows& rows, ICommandHost& host);

} // namespace velmora
