#pragma once

// Where an export writes: a staging folder inside the destination folder, from which the finished files
// are moved to their final names only once all of them are complete. A failed or cancelled export removes
// what it staged, so that nothing half-written ever stands under a final name, and an earlier export's file
// of the same name stays as it was until its replacement is whole.
//
// GDAL writes by path: the staged files are handed to it as paths beneath the staging folder, which this
// export made and nothing else writes to; the moves and removals go through the folders' handles.

#include "geo/GeoResult.h"
#include "platform/FolderHandle.h"

#include <map>
#include <string>
#include <vector>

namespace geo {

class TStagedOutput {
public:
    /// Opens the destination folder, making it (not its parents) when missing, and a fresh staging folder in
    /// it.
    static Result<TStagedOutput> Open(const std::string& destination);
    /// Discards what was not committed.
    ~TStagedOutput();
    TStagedOutput(TStagedOutput&& other) noexcept;
    TStagedOutput& operator=(TStagedOutput&&) = delete;
    TStagedOutput(const TStagedOutput&) = delete;
    TStagedOutput& operator=(const TStagedOutput&) = delete;

    /// The path at which GDAL writes the file that Commit moves to relative (one folder deep at most,
    /// "maps/a.vrt") in the destination.
    Result<std::string> Staged(const std::string& relative);
    /// Removes a staged file that came to nothing (a map that failed); Commit leaves it out.
    void Drop(const std::string& relative);
    /// The path of a file the export needs only while it runs; removed at the end.
    std::string Scratch(const std::string& name);
    /// Removes a scratch file once it has served.
    void DropScratch(const std::string& name);
    /// The path of a staged or scratch file, for display.
    const std::string& DestinationPath() const { return destination_.Path(); }
    /// Whether a file of that name stands in the destination now.
    bool ExistsInDestination(const std::string& relative) const;

    /// Moves every staged file to its final name, replacing a file there, then removes the staging folder.
    /// A file that cannot be moved fails the commit; the files moved before it stay.
    Result<void> Commit();
    /// Removes everything staged and the staging folder.
    void Discard();

private:
    TStagedOutput(platform::TFolder destination, platform::TFolder staging, std::string stagingName);
    Result<const platform::TFolder*> StagingFolder(const std::string& sub);

    platform::TFolder destination_;
    platform::TFolder staging_;
    std::string stagingName_;
    std::map<std::string, platform::TFolder> subFolders_; // beneath the staging folder, by name
    std::vector<std::string> staged_;                     // relative names, in the order given
    std::vector<std::string> scratch_;
    bool done_ = false;
};

/// Splits "maps/a.vrt" into "maps" and "a.vrt"; a plain name has no folder.
std::pair<std::string, std::string> SplitRelative(const std::string& relative);

} // namespace geo
