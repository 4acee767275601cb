#pragma once

// A folder opened once, and every file beneath it reached through it. What lies "inside" a folder is what
// the system can reach beneath its handle: a name with "..", an absolute name or a link that leads out is
// refused by the kernel while it walks (EXDEV), whatever the path's text looks like. A folder swapped for a
// link while a command runs can then make a step fail, never carry it outside.
//
// Names given to the routines below are relative to the folder. Those that end in a file ("leaf") take one
// name without separators; OpenFolder descends any number of levels. A link as the last name is never
// followed by Remove, Rename, Link and Kind; the open routines refuse it or say so.

#include "platform/Files.h"
#include "platform/Result.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace platform {

/// What identifies a file or a folder whatever its spelling: its device and inode (volume serial and file
/// index on Windows).
struct TFileId {
    uint64_t Device = 0;
    uint64_t Inode = 0;

    friend bool operator==(const TFileId&, const TFileId&) = default;
    friend bool operator<(const TFileId& a, const TFileId& b) {
        return std::tie(a.Device, a.Inode) < std::tie(b.Device, b.Inode);
    }
};

/// A folder that MakeFolder made: where, and which folder it is.
struct TMadeFolder {
    std::string Path;
    TFileId Id;
};

/// What a name in a folder is, looked at without following a link.
enum class TEntryKind { None, RegularFile, Folder, Link, Other };

class TFolder {
public:
    TFolder() = default;
    ~TFolder();
    TFolder(const TFolder&) = delete;
    TFolder& operator=(const TFolder&) = delete;
    TFolder(TFolder&& other) noexcept;
    TFolder& operator=(TFolder&& other) noexcept;

    /// Opens the folder a user named. Links in the path as given are followed: the user chose them.
    static Result<TFolder> Open(const std::string& path);

    bool IsOpen() const { return native_ != -1; }
    /// The path the folder was reached by, for display and logs; never for deciding what lies inside.
    const std::string& Path() const { return path_; }
    /// The folder's identity, taken from the open handle.
    const TFileId& Id() const { return id_; }
    /// The descriptor (a HANDLE on Windows), for the platform files.
    intptr_t Native() const { return native_; }

    /// Opens a folder beneath this one (relative may hold separators); "" or "." gives a second handle on
    /// this folder. EXDEV when the walk would leave this folder.
    Result<TFolder> OpenFolder(std::string_view relative) const;
    /// The same, making the folders of relative that do not exist yet (as mkdir -p does beneath this one).
    /// made receives each folder made, outermost first.
    Result<TFolder> MakeFolder(std::string_view relative, std::vector<TMadeFolder>* made = nullptr) const;

    /// What the name is now, its last link not followed; TEntryKind::None when nothing has that name.
    Result<TEntryKind> Kind(std::string_view name) const;
    /// The stamp of the regular file of that name; a link is followed while it stays beneath the folder.
    Result<TFileStamp> Stamp(std::string_view name) const;
    /// Reads a whole regular file of that name, never through a link; stamp receives what it was.
    Result<void> ReadFile(std::string_view name, std::string& bytes, TFileStamp* stamp = nullptr) const;
    /// Removes the name (a link itself, never what it points to).
    Result<void> Remove(std::string_view name) const;
    /// Removes the folder of that name while it is empty (ENOTEMPTY when it is not); never a link's target.
    Result<void> RemoveEmptyFolder(std::string_view name) const;
    /// Moves name to toName in folder to. Without replace an existing toName fails with EEXIST.
    Result<void> Rename(std::string_view name, const TFolder& to, std::string_view toName,
                        bool replace) const;
    /// Gives the regular file name a second name toName in folder to, never replacing anything.
    Result<void> Link(std::string_view name, const TFolder& to, std::string_view toName) const;
    /// Flushes the folder's entries to disk; a failure is not reported.
    void Sync() const;

    /// The path of a name beneath this folder, for display and logs.
    std::string PathOf(std::string_view name) const { return JoinPath(path_, name); }

private:
    /// Takes over an open handle of a folder reached by path; closes it and fails when it is no folder.
    static Result<TFolder> Adopt(intptr_t native, std::string path);
    void Close();

    intptr_t native_ = -1;
    std::string path_;
    TFileId id_;
};

/// Whether name is one name that a leaf routine takes: not empty, not "." or "..", no separator.
bool IsLeafName(std::string_view name);

} // namespace platform
