#include "platform/FileCopy.h"
#include "platform/FileSave.h"
#include "platform/FolderLock.h"
#include "platform/TempFiles.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using testsupport::ReadBytes;
using testsupport::TempDir;

namespace {

struct stat StatOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st;
}

std::size_t CountEntries(const std::string& dir) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

constexpr uid_t OtherUid = 4321;
constexpr gid_t OtherGid = 4322;

} // namespace

TEST(SaveFileInPlace, KeepsModeOwnerGroupAndHardLinks) {
    struct Case {
        const char* name;
        mode_t mode;
        bool foreignOwner;
        bool hardLink;
    } cases[] = {
        {"own file", 0640, false, false},
        {"another user's file", 0664, true, false},
        {"a file with a second name", 0600, false, true},
        {"another user's file with a second name", 0644, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir tmp;
        const std::string path = tmp.write("a.map", "old bytes, longer than the new ones");
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
        if (c.foreignOwner && ::geteuid() == 0) {
            ASSERT_EQ(::chown(path.c_str(), OtherUid, OtherGid), 0);
        }
        const std::string other = tmp.file("b.map");
        if (c.hardLink)
            fs::create_hard_link(path, other);
        const struct stat before = StatOf(path);

        ASSERT_TRUE(platform::SaveFileInPlace(path, "new").ok());

        const struct stat after = StatOf(path);
        EXPECT_EQ(ReadBytes(path), "new");
        EXPECT_EQ(after.st_mode & 07777, c.mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        if (c.hardLink) {
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(ReadBytes(other), "new") << "the second name must see the new bytes";
        }
        EXPECT_EQ(CountEntries(tmp.str()), c.hardLink ? 2u : 1u) << "no temporary file may stay";
    }
}

TEST(SaveFileInPlace, RefusesWhatItMustNotWriteAndLeavesItUntouched) {
    TempDir tmp;
    TempDir outside;
    const std::string readOnly = tmp.write("ro.map", "old");
    ::chmod(readOnly.c_str(), 0444);
    const std::string secret = outside.write("secret", "old");
    const std::string linkOut = tmp.file("out.map");
    fs::create_symlink(secret, linkOut);
    const std::string linkUp = tmp.file("sub/up.map");
    fs::create_directories(tmp.file("sub"));
    const std::string sibling = tmp.write("sibling.map", "old");
    fs::create_symlink("../sibling.map", linkUp);
    fs::create_directory(tmp.file("dir.map"));
    const std::string fifo = tmp.file("fifo.map");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);

    struct Case {
        std::string path;
        int code;
        std::string untouched; // the file that must keep "old"
    } cases[] = {
        {readOnly, EACCES, readOnly},
        {linkOut, ELOOP, secret},
        {linkUp, ELOOP, sibling}, // a link up and out of the map's own folder
        {tmp.file("dir.map"), EISDIR, ""},
        {fifo, EINVAL, ""},
        {tmp.file("missing.map"), ENOENT, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        platform::Result<void> r = platform::SaveFileInPlace(c.path, "new");
        EXPECT_EQ(r.code(), c.code) << r.error().Text;
        if (!c.untouched.empty()) {
            EXPECT_EQ(ReadBytes(c.untouched), "old");
        }
    }
    EXPECT_TRUE(fs::is_symlink(linkOut));
    EXPECT_EQ(StatOf(readOnly).st_mode & 07777, 0444u);
    for (const auto& e : fs::directory_iterator(tmp.path()))
        EXPECT_FALSE(platform::IsTempFileName(e.path().filename().string())) << e.path();
}

TEST(SaveFileInPlace, WritesThroughALinkThatStaysInItsFolder) {
    TempDir tmp;
    const std::string real = tmp.write("maps/real/a.map", "old");
    const std::string link = tmp.file("maps/a.map");
    fs::create_symlink("real/a.map", link);
    ASSERT_TRUE(platform::SaveFileInPlace(link, "new").ok());
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadBytes(real), "new");
}

TEST(SaveFileInPlace, AnotherUsersFileThatTheUserCannotWriteIsRefused) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make a file of another user";
    TempDir tmp;
    const std::string path = tmp.write("a.map", "old");
    ::chmod(tmp.str().c_str(), 0777);
    ::chmod(path.c_str(), 0644);
    // The save runs as a third user, who may write the folder but not the file.
    pid_t pid = ::fork();
    if (pid == 0) {
        if (::setgid(OtherGid + 1) != 0 || ::setuid(OtherUid + 1) != 0)
            ::_exit(90);
        ::_exit(platform::SaveFileInPlace(path, "new").code() == EACCES ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(ReadBytes(path), "old");
    EXPECT_EQ(CountEntries(tmp.str()), 1u);
}

TEST(SaveFileInPlace, RefusesAFileThatChangedSinceItWasRead) {
    TempDir tmp;
    const std::string path = tmp.write("a.map", "as read");
    platform::TFileStamp stamp;
    ASSERT_TRUE(platform::GetFileStamp(path, stamp).ok());

    struct Case {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        {"rewritten in place, same size",
         [&] { std::fstream(path, std::ios::in | std::ios::out | std::ios::binary) << "as REED"; }},
        {"replaced by another file",
         [&] {
             fs::remove(path);
             tmp.write("a.map", "as read");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        c.change();
        const std::string now = ReadBytes(path);
        platform::Result<void> r = platform::SaveFileInPlace(path, "edit", &stamp);
        EXPECT_EQ(r.code(), platform::FileChangedError) << r.error().Text;
        EXPECT_EQ(ReadBytes(path), now);
    }
    ASSERT_TRUE(platform::GetFileStamp(path, stamp).ok());
    EXPECT_TRUE(platform::SaveFileInPlace(path, "edit", &stamp).ok());
    EXPECT_EQ(ReadBytes(path), "edit");
}

TEST(WriteFileReplacing, ReplacesALinkInsteadOfWritingThroughIt) {
    TempDir tmp;
    TempDir outside;
    const std::string secret = outside.write("secret", "old");
    const std::string link = tmp.file("a.map");
    fs::create_symlink(secret, link);
    ASSERT_TRUE(platform::WriteFileReplacing(link, "copy").ok());
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_EQ(ReadBytes(link), "copy");
    EXPECT_EQ(ReadBytes(secret), "old");
}

TEST(FileSave, LongestNamesTheFileSystemAllowsCanBeWritten) {
    TempDir tmp;
    const std::string name = std::string(251, 'n') + ".map"; // 255 bytes
    const std::string path = tmp.write(name, "old");
    EXPECT_TRUE(platform::SaveFileInPlace(path, "edit").ok());
    EXPECT_TRUE(platform::WriteFileReplacing(tmp.file(std::string(251, 'c') + ".map"), "copy").ok());
    EXPECT_EQ(ReadBytes(path), "edit");
}

TEST(CopyFileIntoPlace, AStoppedCopyLeavesNoCutFileUnderTheName) {
    TempDir tmp;
    const std::string source = tmp.write("src.jpg", std::string(20 << 20, 's'));
    const std::string dest = tmp.write("dst/img.jpg", "the old image");
    platform::Result<void> r = platform::CopyFileIntoPlace(
        source, dest, -1, [](int64_t) { return false; }, true);
    EXPECT_EQ(r.code(), ECANCELED);
    EXPECT_EQ(ReadBytes(dest), "the old image");
    EXPECT_EQ(CountEntries(tmp.file("dst")), 1u);
    ASSERT_TRUE(platform::CopyFileIntoPlace(source, dest, -1, {}, true).ok());
    EXPECT_EQ(fs::file_size(dest), fs::file_size(source));
}

TEST(AbsolutePath, IsTakenFromTheCurrentFolderWithoutResolvingTheLinksGiven) {
    TempDir tmp;
    fs::create_directories(tmp.file("R/c1/c2"));
    fs::create_directories(tmp.file("R/m1"));
    fs::create_directories(tmp.file("elsewhere/deep"));
    fs::create_directory_symlink(tmp.file("elsewhere/deep"), tmp.file("R/link"));
    const std::string root = platform::ResolvedPath(tmp.str());
    const auto cwd = fs::current_path();
    fs::current_path(root + "/R/c1/c2");
    struct Case {
        std::string given, expected;
    } cases[] = {
        {"../../m1", root + "/R/m1"},
        {"../m2/", root + "/R/c1/m2"},
        {".", root + "/R/c1/c2"},
        {"./x//y/.", root + "/R/c1/c2/x/y"},
        {root + "/R/link", root + "/R/link"},       // the link stays as given
        {root + "/R/link/..", root + "/elsewhere"}, // ".." goes where the file system goes
        {root + "/R/link/../x", root + "/elsewhere/x"},
        {root + "/no/such/../x", root + "/no/x"},
        {"/", "/"},
        {"/..", "/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::AbsolutePath(c.given), c.expected) << c.given;
    fs::current_path(cwd);
}

TEST(IsBelowFolder, ComparesWholeComponents) {
    EXPECT_TRUE(platform::IsBelowFolder("/maps/a", "/maps"));
    EXPECT_TRUE(platform::IsBelowFolder("/maps", "/"));
    EXPECT_FALSE(platform::IsBelowFolder("/maps", "/maps"));
    EXPECT_FALSE(platform::IsBelowFolder("/mapsB/a", "/maps"));
    EXPECT_FALSE(platform::IsBelowFolder("/other", "/maps"));
}

TEST(FolderLocks, ASecondWriterWaitsUntilTheFirstReleases) {
    TempDir tmp;
    fs::create_directory(tmp.file("a"));
    fs::create_directory(tmp.file("b"));
    platform::TFolderLocks first;
    ASSERT_TRUE(first.Lock({tmp.file("b"), tmp.file("a")}, {}).ok());

    std::atomic<bool> waited{false}, locked{false};
    std::thread second([&] {
        platform::TFolderLocks locks;
        EXPECT_TRUE(locks.Lock({tmp.file("a")}, [&](const std::string&) { waited = true; }).ok());
        locked = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(locked.load());
    first.Release();
    second.join();
    EXPECT_TRUE(waited.load());
    EXPECT_TRUE(locked.load());
}
