#pragma once

// A row of the list as the map catalogue keeps it, and when a kept row may stand for its file.

#include "operations/MapCatalogue.h"
#include "operations/MapList.h"

#include <string>
#include <string_view>

namespace velmora {

/// File times move in steps of two seconds on FAT cards, the coarsest of the file systems maps travel on.
/// A file stamped this close to the load that read it may have changed again within the same step without
/// its times showing it, so its entry is not trusted (a racily clean entry, as git's index has them).
inline constexpr int64_t RacyWindowNs = 2'000'000'000;

/// Whether the entry may stand for the file as it is now: the same identity, and times older than the load
/// that stored it by more than RacyWindowNs.
bool EntryHolds(const TCatalogueEntry& entry, const platform::TFileIdentity& now);

/// The facts of a new row just read from its file, its lines still held (ReloadRowWithLines): everything the
/// row holds but its lines, its stamp and its check mark, which come from the file and the image as they
/// are when the row is made again.
std::string EncodeRowFacts(const TMapRow& row);

/// Makes a new row for mapFile from facts as reading the file would: the stamp from the file's identity, the
/// image looked for again (TestMapImage), the check mark set as ReloadRow sets it. False when the facts
/// cannot be decoded: the file is then to be read.
bool RowFromFacts(std::string_view facts, const std::string& mapFile, const platform::TFileIdentity& identity,
                  TMapRow& row);

} // namespace velmora
