#include "operations/WriteGuard.h"

#include "operations/Journal.h"

#include "platform/TempFiles.h"

#include <algorithm>
#include <cerrno>

namespace velmora {
namespace {

platform::Error OutsideError(const std::string& dir) {
    return platform::Error{EXDEV, dir, "lies outside the folders being processed"};
}

// The part of dir below root, "" for root itself; nullopt when dir is not spelled below root. Only picks
// the handle to start from: what lies inside is then decided by the system's walk beneath it.
std::optional<std::string> SpelledBelow(const std::string& dir, const std::string& root) {
    if (dir == root)
        return std::string();
    if (!platform::IsBelowFolder(dir, root))
        return std::nullopt;
    std::string rest = dir.substr(root.size());
    while (!rest.empty() && platform::IsPathSeparator(rest.front()))
        rest.erase(0, 1);
    return rest;
}

std::vector<std::string> WithHostFolders(std::vector<std::string> folders, const ICommandHost& host) {
    for (auto& f : host.FoldersBeingProcessed())
        folders.push_back(std::move(f));
    return folders;
}

} // namespace

std::vector<std::string> FoldersBeingProcessed(const TMapRows& rows, const ICommandHost& host) {
    return WithHostFolders(MarkedMapFolders(rows), host);
}

bool TFilePlace::Exists() const {
    const platform::Result<platform::TEntryKind> kind = Folder->Kind(Name);
    return !kind || kind.value() != platform::TEntryKind::None;
}

std::vector<std::string> MarkedMapFolders(const TMapRows& rows) {
    std::vector<std::string> dirs;
    for (const auto& row : rows)
        if (row->Checked)
            dirs.push_back(platform::PathDir(row->Data.MapFileName));
    std::sort(dirs.begin(), dirs.end());
    dirs.erase(std::unique(dirs.begin(), dirs.end()), dirs.end());
    return dirs;
}

TFolderScope::TFolderScope(const std::vector<std::string>& folders) : roots_(folders) {
    std::sort(roots_.begin(), roots_.end());
    roots_.erase(std::unique(roots_.begin(), roots_.end()), roots_.end());
}

platform::Result<platform::TFolder> TFolderScope::OpenBeneathRoots(const std::string& dir, bool create,
                                                                   std::vector<platform::TMadeFolder>* made) {
    // The outermost folder that the text puts dir under is tried first: a subfolder given as a folder of
    // its own may itself have been swapped for a link.
    for (const auto& root : roots_) {
        const std::optional<std::string> below = SpelledBelow(dir, root);
        if (!below)
            continue;
        auto& handle = rootHandles_[root];
        if (!handle) {
            platform::Result<platform::TFolder> opened = platform::TFolder::Open(root);
            if (!opened) {
                rootHandles_.erase(root);
                return opened.error();
            }
            handle = std::make_unique<platform::TFolder>(std::move(opened.value()));
        }
        platform::Result<platform::TFolder> folder =
            create ? handle->MakeFolder(*below, made) : handle->OpenFolder(*below);
        if (folder || (folder.code() != EXDEV && folder.code() != ELOOP))
            return folder;
        return OutsideError(dir);
    }
    return OutsideError(dir);
}

platform::Result<const platform::TFolder*> TFolderScope::Folder(const std::string& dir, bool allowOutside,
                                                                bool create,
                                                                std::vector<platform::TMadeFolder>* made) {
    if (auto it = folders_.find(dir); it != folders_.end()) {
        if (outside_.count(dir) != 0 && !allowOutside)
            return OutsideError(dir);
        return static_cast<const platform::TFolder*>(it->second.get());
    }
    platform::Result<platform::TFolder> folder = OpenBeneathRoots(dir, create, made);
    bool outside = false;
    if (!folder && folder.code() == EXDEV && allowOutside) {
        folder = platform::TFolder::Open(dir);
        outside = true;
    }
    if (!folder)
        return folder.error();
    auto& slot = folders_[dir];
    slot = std::make_unique<platform::TFolder>(std::move(folder.value()));
    if (outside)
        outside_.insert(dir);
    return static_cast<const platform::TFolder*>(slot.get());
}

bool TFolderScope::Inside(const std::string& path) {
    const std::string dir = platform::PathDir(path);
    return Folder(dir).ok();
}

TWriteGuard::TWriteGuard(const std::vector<std::string>& folders, ICommandHost& host)
    : TWriteGuard(folders, folders, host) {}

TWriteGuard::TWriteGuard(const std::vector<std::string>& folders, const std::vector<std::string>& lockNow,
                         ICommandHost& host, TGuardRoots roots)
    : host_(host), scope_(roots == TGuardRoots::WithHostFolders ? WithHostFolders(folders, host) : folders) {
    if (TJournal* journal = host_.Journal())
        journal->AddFolders(scope_.Roots());
    Add(lockNow);
}

platform::Result<void> TWriteGuard::BeforeChange(const TFilePlace& file) {
    TJournal* journal = host_.Journal();
    return journal && file.Folder ? journal->BeforeChange(*file.Folder, file.Name) : platform::Result<void>();
}

void TWriteGuard::ExpectChanges(const std::vector<std::string>& paths) {
    TJournal* journal = host_.Journal();
    if (!journal)
        return;
    for (const auto& path : paths) {
        // One that cannot be reached now fails in its turn, with its own error.
        if (platform::Result<TFilePlace> place = Place(path))
            journal->Expect(*place.value().Folder, place.value().Name);
    }
}

void TWriteGuard::AfterChange(const TFilePlace& file) {
    if (TJournal* journal = host_.Journal(); journal && file.Folder)
        journal->AfterChange(*file.Folder, file.Name);
}

void TWriteGuard::Renamed(const TFilePlace& from, const TFilePlace& to) {
    if (TJournal* journal = host_.Journal(); journal && from.Folder && to.Folder)
        journal->Renamed(*from.Folder, from.Name, *to.Folder, to.Name);
}

void TWriteGuard::Add(const std::vector<std::string>& dirs) {
    // Taken in sorted order, so that two runs locking overlapping sets never wait for each other in a
    // circle. A folder that cannot be reached here reports its own error when a file in it is.
    std::vector<std::string> sorted = dirs;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    for (const auto& dir : sorted)
        (void)Folder(dir);
}

void TWriteGuard::AllowOutside(const std::vector<std::string>& files) {
    for (const auto& f : files)
        allowed_.insert(platform::PathDir(f));
}

platform::Result<const platform::TFolder*> TWriteGuard::Folder(const std::string& dir) {
    return Reach(dir, false);
}

platform::Result<const platform::TFolder*> TWriteGuard::MakeFolder(const std::string& dir) {
    return Reach(dir, true);
}

platform::Result<const platform::TFolder*> TWriteGuard::Reach(const std::string& dir, bool create) {
    if (auto failed = lockFails_.find(dir); failed != lockFails_.end())
        return platform::Error{failed->second, dir, "another run is changing this folder; not changed"};
    std::vector<platform::TMadeFolder> made;
    platform::Result<const platform::TFolder*> folder =
        scope_.Folder(dir, allowed_.count(dir) != 0, create, &made);
    if (TJournal* journal = host_.Journal()) {
        for (const auto& m : made)
            journal->FolderMade(m);
    }
    if (!folder || locks_.Holds(folder.value()->Id()))
        return folder;
    bool told = false;
    const platform::TLockWait wait{[&](const std::string& d, const std::string& holder, int64_t waitedMs) {
        if (!told) {
            host_.Log(d + " - another run is changing this folder, waiting");
            host_.Log(d + " - held by " + holder);
        }
        told = true;
        return host_.KeepWaiting(d, holder, waitedMs);
    }};
    platform::Result<void> locked = locks_.Lock(*folder.value(), wait);
    if (told)
        host_.WaitOver();
    if (!locked) {
        lockFails_[dir] = locked.code();
        host_.Log(dir + " - " + locked.error().Text);
        return locked.error();
    }
    // Only under the lock: a leftover is then surely not being written by a run of ours.
    std::vector<std::string> removed;
    platform::RemoveStaleTempFiles(*folder.value(), removed);
    for (const auto& file : removed)
        host_.Log(file + " - temporary file of an interrupted run removed");
    return folder;
}

platform::Result<TFilePlace> TWriteGuard::Place(const std::string& path) {
    const std::string dir = platform::PathDir(path);
    platform::Result<const platform::TFolder*> folder = Folder(dir);
    if (!folder) {
        platform::Error e = folder.error();
        e.Path = path;
        return e;
    }
    return TFilePlace{folder.value(), platform::PathName(path), scope_.ReachedOutside(dir)};
}

} // namespace velmora
