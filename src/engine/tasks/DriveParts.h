#pragma once

// The drive part of a path, by which validation groups a copy's files and planning compares where
// source and destination lie, and the splitting of a path into that drive and the names below it.
//
// Two forms: the textual Windows form (a drive letter with its colon, or two backslashes, server and
// share), and the Linux form (the mount point that holds the path or its nearest existing parent).

#include <memory>
#include <string>
#include <vector>

#include "platform/Disks.h"

namespace tolva {

class TDriveParts {
public:
    virtual ~TDriveParts() = default;

    /// The drive part of a path; empty when it has none.
    virtual std::string DrivePart(const std::string& path) const = 0;
    /// The drive part followed by the non-empty folder and file names below it.
    virtual std::vector<std::string> PathParts(const std::string& path) const = 0;
    /// A folder and a name below it, joined.
    virtual std::string Join(const std::string& dir, const std::string& name) const = 0;
    /// Orders two drive parts or names as the file system tells them apart: <0, 0, >0.
    virtual int Compare(const std::string& a, const std::string& b) const = 0;
    /// Whether the file system that holds path matches names without regard to letter case, so
    /// that two paths that differ only in case name one file there.
    virtual bool FoldsCase(const std::string& path) const = 0;
};

/// "C:\maps\a.jpg" has the drive "C:", "\\server\share\a.jpg" the drive "\\server\share"; names are
/// separated by backslashes and compared without regard to letter case.
class TWindowsDriveParts : public TDriveParts {
public:
    std::string DrivePart(const std::string& path) const override;
    std::vector<std::string> PathParts(const std::string& path) const override;
    std::string Join(const std::string& dir, const std::string& name) const override;
    int Compare(const std::string& a, const std::string& b) const override;
    /// Always: Windows file systems match names without regard to case.
    bool FoldsCase(const std::string&) const override { return true; }
};

/// The drive of a path is the mount point of its file system. Paths are taken in their canonical form
/// (absolute, links resolved), so that two spellings of one folder group together; names are compared
/// exactly, as the file systems here tell them apart. The mount table is read once, when the object is made.
class TMountDriveParts : public TDriveParts {
public:
    TMountDriveParts();
    std::string DrivePart(const std::string& path) const override;
    std::vector<std::string> PathParts(const std::string& path) const override;
    std::string Join(const std::string& dir, const std::string& name) const override;
    int Compare(const std::string& a, const std::string& b) const override;
    /// Where the file system or the folder says so (FAT, exFAT, NTFS, casefolded ext4 folders).
    bool FoldsCase(const std::string& path) const override;

private:
    platform::MountTable mounts_;
    // A task names thousands of files in a few folders; each folder is resolved once.
    mutable platform::CanonicalPathCache canonical_;
};

/// The form of the running system, with a fresh look at its mounts.
std::unique_ptr<TDriveParts> NativeDriveParts();

} // namespace tolva
