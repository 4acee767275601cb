#pragma once

// The batches in the journal's folder: listed, read, marked undone and pruned.

#include "operations/Journal.h"
#include "operations/JournalManifest.h"
#include "platform/Result.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velmora {

/// The names of the files of a batch's folder.
inline constexpr const char* ManifestFileName = "manifest";
inline constexpr const char* DataFileName = "data";
inline constexpr const char* UndoneFileName = "undone";

/// Files from this size on (images) are kept apart, each copied whole into a file of its own
/// (KeptApartName), never held in memory; their "before" record has the offset -1.
inline constexpr int64_t kKeptApartFrom = int64_t(16) << 20;
inline std::string KeptApartName(int number) {
    return "kept-" + std::to_string(number);
}

struct TBatch {
    std::string Name;
    std::string Folder;   // the batch's folder
    std::string UndoneBy; // the batch that undid it; empty while it stands
    int64_t Bytes = 0;    // what its files take
};

/// The batches of the journal folder, oldest first. A folder that is no batch is passed over.
std::vector<TBatch> ListBatches(const std::string& journalFolder);

/// The batch's manifest, read.
platform::Result<journal::TManifest> ReadManifest(const TBatch& batch);

/// The bytes kept of a file: size bytes at offset of the batch's data file.
platform::Result<std::string> ReadKeptBytes(const TBatch& batch, int64_t offset, int64_t size);

/// Records that the batch was undone by the batch by, or with by empty that it stands again (its undo was
/// undone).
platform::Result<void> MarkUndone(const TBatch& batch, const std::string& by);

/// The seconds since 1970 at which the batch of that name began; -1 for a name that is no batch's.
int64_t BatchTime(const std::string& name);
/// The name of a batch begun at the time given (seconds and milliseconds since 1970) by process pid.
std::string BatchName(int64_t seconds, int milliseconds, int64_t pid);

/// Removes the batches older than limits.MaxAgeDays and, oldest first, those beyond limits.MaxBytes in
/// all; never the newest one. nowSeconds: the time now, seconds since 1970.
void PruneJournal(const std::string& journalFolder, const TJournalLimits& limits, int64_t nowSeconds);

} // namespace velmora
