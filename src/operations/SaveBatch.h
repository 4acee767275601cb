#pragma once

// Map files rewritten in groups. Each row's lines go into a temporary file beside its map file; once the
// group is full the temporary files go onto the disk together, each then takes its map file's name, and
// each folder is flushed once. A flush of every file and of its folder per map would cost more than the
// writes themselves.
//
// Until Commit a file of the group is as it was: the journal has kept it, nothing more. A command that
// stops commits what it added first, so that the files it names as saved are exactly the ones changed.

#include "operations/MapList.h"
#include "operations/WriteGuard.h"
#include "platform/TempFiles.h"

#include <cstddef>
#include <functional>
#include <set>
#include <vector>

namespace velmora {

/// How many files a group holds: each holds two descriptors open until the group is committed.
inline constexpr std::size_t kFilesPerSaveGroup = 128;

class TSaveBatch {
public:
    /// Called for each row once its map file holds its lines, in the order the rows were added.
    using TSaved = std::function<platform::Result<void>(TMapRow&)>;

    TSaveBatch(TWriteGuard& guard, TSaved saved, std::size_t groupSize = kFilesPerSaveGroup);
    TSaveBatch(const TSaveBatch&) = delete;
    TSaveBatch& operator=(const TSaveBatch&) = delete;
    /// What was added and not committed is dropped: those files stay as they were.
    ~TSaveBatch() = default;

    /// SaveRow's checks and its journal record; the lines go into a temporary file and the map file gets
    /// them at the next Commit, which a full group runs at once. A file that someone else changed since it
    /// was read fails with platform::FileChangedError, as SaveRow does.
    platform::Result<void> Add(TMapRow& row);
    /// Saves the rows added. The first file that cannot take its lines stops it with its error: the rows
    /// before it are saved, those after it left as they were. An error of saved is returned once saved has
    /// been called for every row whose file changed.
    platform::Result<void> Commit();
    /// A command stopping with error: commits the rows added, and gives the error that stops it, the
    /// commit's own when that fails first.
    platform::Error Stop(const platform::Error& error);

private:
    struct TPending {
        TMapRow* Row = nullptr;
        TFilePlace Place;
        platform::TTempFile Temp; // empty where the file was written through at once
    };

    TWriteGuard& guard_;
    TSaved saved_;
    std::size_t groupSize_;
    std::vector<TPending> pending_;
    std::set<platform::TFileId> files_; // the map files pending, by identity
};

} // namespace velmora
