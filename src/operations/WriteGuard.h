#pragma once

// How a command reaches the files it changes. It opens the folders being processed once, and reaches
// every map, image and temporary file through a handle of its folder opened beneath one of them: the
// system, not the text of a path, decides what lies inside, and a name, a "..", or a folder swapped for a
// link that would lead out makes that step fail instead. A file outside the folders is reached only after
// the user agreed, through a handle of its own folder, never through a link.
//
// Before a command writes in a folder it takes the folder's write lock, so that a second run waits instead
// of interleaving with it, and removes the temporary files that an interrupted run left there.

#include "operations/CommandHost.h"
#include "operations/MapList.h"
#include "platform/FolderHandle.h"
#include "platform/FolderLock.h"

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace velmora {

/// The folders of the marked rows' map files.
std::vector<std::string> MarkedMapFolders(const TMapRows& rows);

/// The folders a command over rows processes: the host's FoldersBeingProcessed and the marked maps' own.
std::vector<std::string> FoldersBeingProcessed(const TMapRows& rows, const ICommandHost& host);

/// A file as a command reaches it: the handle of its folder and its name there.
struct TFilePlace {
    const platform::TFolder* Folder = nullptr;
    std::string Name;
    bool Outside = false; // in a folder outside the folders being processed, with the user's consent

    std::string Path() const { return Folder ? Folder->PathOf(Name) : Name; }
    /// Whether anything has the name now, a dangling link included.
    bool Exists() const;
};

/// The folders being processed, opened; no locks. Enough to tell what lies inside them.
class TFolderScope {
public:
    /// folders: the folders being processed, absolute as the rows' paths are.
    explicit TFolderScope(const std::vector<std::string>& folders);

    /// The handle of dir, opened beneath a folder being processed, or with allowOutside as a folder of its
    /// own. EXDEV "lies outside the folders being processed" when it is neither. With create the folders
    /// missing beneath a folder being processed are made, and named in made.
    platform::Result<const platform::TFolder*> Folder(const std::string& dir, bool allowOutside = false,
                                                      bool create = false,
                                                      std::vector<platform::TMadeFolder>* made = nullptr);
    /// Whether the file's folder can be reached beneath a folder being processed.
    bool Inside(const std::string& path);
    /// The folders being processed, as given.
    const std::vector<std::string>& Roots() const { return roots_; }
    /// Whether dir was opened as a folder of its own, outside the folders being processed.
    bool ReachedOutside(const std::string& dir) const { return outside_.count(dir) != 0; }

private:
    platform::Result<platform::TFolder> OpenBeneathRoots(const std::string& dir, bool create,
                                                         std::vector<platform::TMadeFolder>* made);

    std::vector<std::string> roots_;
    std::map<std::string, std::unique_ptr<platform::TFolder>> rootHandles_;
    std::map<std::string, std::unique_ptr<platform::TFolder>> folders_;
    std::set<std::string> outside_; // the keys of folders_ reached outside
};

/// Which folders a guard reaches files beneath.
enum class TGuardRoots {
    WithHostFolders, // the folders given and the host's FoldersBeingProcessed: commands that change maps
    Only             // the folders given alone: a copy's destination
};

class TWriteGuard {
public:
    /// Opens and locks the folders (logging "<folder> - another run is changing this folder, waiting" and who
    /// holds it while it waits) and logs "<file> - temporary file of an interrupted run removed" for each
    /// leftover removed. The files the command reaches must lie beneath folders or the host's
    /// FoldersBeingProcessed, or be allowed by AllowOutside.
    TWriteGuard(const std::vector<std::string>& folders, ICommandHost& host);
    /// The same, with the folders to lock at once apart from the folders being processed.
    TWriteGuard(const std::vector<std::string>& folders, const std::vector<std::string>& lockNow,
                ICommandHost& host, TGuardRoots roots = TGuardRoots::WithHostFolders);

    /// Locks further folders as the command reaches them.
    void Add(const std::vector<std::string>& dirs);
    /// The files the user agreed may be reached outside the folders being processed.
    void AllowOutside(const std::vector<std::string>& files);

    /// Where the command reaches the file at path: its folder opened, locked and cleaned on first use.
    platform::Result<TFilePlace> Place(const std::string& path);
    /// The same for a folder.
    platform::Result<const platform::TFolder*> Folder(const std::string& dir);
    /// The same, making the folder and those above it beneath a folder being processed where they are
    /// missing.
    platform::Result<const platform::TFolder*> MakeFolder(const std::string& dir);
    /// Whether the file lies beneath the folders being processed, as the system resolves its folder.
    bool Inside(const std::string& path) { return scope_.Inside(path); }

    // What the command does to the files it reached, told to the host's journal (when it keeps one).
    // BeforeChange comes before the first change of an existing file; a file it cannot keep must not be
    // changed. A name that is still free is nothing to keep: AfterChange then records what was made.

    platform::Result<void> BeforeChange(const TFilePlace& file);
    /// The files the command will probably change, in order: the journal keeps them in groups ahead.
    void ExpectChanges(const std::vector<std::string>& paths);
    /// The file was rewritten, replaced, made or removed.
    void AfterChange(const TFilePlace& file);
    /// The file was moved as it was from one name to another.
    void Renamed(const TFilePlace& from, const TFilePlace& to);

private:
    platform::Result<const platform::TFolder*> Reach(const std::string& dir, bool create);

    ICommandHost& host_;
    TFolderScope scope_;
    platform::TFolderLocks locks_;
    std::set<std::string> allowed_;        // folders of files allowed outside
    std::map<std::string, int> lockFails_; // folders whose lock was given up, with its error number
};

} // namespace velmora
