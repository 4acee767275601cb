// Files reached through their folders: what the system cannot reach beneath a folder's handle is refused,
// whatever the path's text says, also while another thread swaps folders and files for links.

#include "platform/FileCopy.h"
#include "platform/FileSave.h"
#include "platform/FolderHandle.h"
#include "platform/FolderLock.h"
#include "platform/TempFiles.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <stdio.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using testsupport::ReadBytes;
using testsupport::TempDir;

namespace {

// A collection "col" beside a folder "out" that nothing may reach from it.
struct Collection {
    TempDir tmp;
    std::string col = tmp.file("col");
    std::string out = tmp.file("out");

    Collection() {
        tmp.write("col/sub/inside.map", "map");
        tmp.write("out/secret", "canary");
        fs::create_directory_symlink(out, tmp.file("col/abs-link"));
        fs::create_directory_symlink("../out", tmp.file("col/rel-link"));
        fs::create_directory_symlink("sub", tmp.file("col/inside-link"));
    }

    platform::TFolder Open() const {
        platform::Result<platform::TFolder> folder = platform::TFolder::Open(col);
        EXPECT_TRUE(folder.ok());
        return std::move(folder.value());
    }

    // Every entry of out, to see that nothing was written, renamed or removed there.
    std::vector<std::string> OutEntries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(out))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// Swaps two names again and again in one step (RENAME_EXCHANGE), until stopped.
class Swapper {
public:
    Swapper(const std::string& a, const std::string& b)
        : thread_([this, a, b] {
              while (!stop_.load()) {
                  ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE);
                  std::this_thread::yield(); // let the other side meet both states, also on a loaded machine
              }
          }) {}
    ~Swapper() {
        stop_.store(true);
        thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace

TEST(FolderHandle, NamesThatLeadOutAreRefusedWhateverTheirText) {
    const Collection c;
    const platform::TFolder col = c.Open();
    struct Case {
        const char* relative;
        bool inside;
    } cases[] = {
        {"sub", true},       {"sub/../sub", true},       {"inside-link", true},    {"", true},
        {"..", false},       {"../out", false},          {"sub/../../out", false}, {"abs-link", false},
        {"rel-link", false}, {"sub/./../../out", false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.relative);
        const platform::Result<platform::TFolder> folder = col.OpenFolder(k.relative);
        EXPECT_EQ(folder.ok(), k.inside) << (folder ? "" : folder.error().Text);
        if (!k.inside) {
            EXPECT_TRUE(folder.code() == EXDEV || folder.code() == ELOOP) << folder.code();
        }
    }
    // An absolute path is never beneath.
    EXPECT_EQ(col.OpenFolder(c.out).code(), EXDEV);
    // Leaf routines take one name only: a separator or ".." is no name.
    for (const char* name : {"../out/secret", "sub/inside.map", "..", ".", ""}) {
        SCOPED_TRACE(name);
        std::string bytes;
        EXPECT_FALSE(col.ReadFile(name, bytes).ok());
        EXPECT_FALSE(col.Remove(name).ok());
        EXPECT_FALSE(platform::WriteFileReplacing(col, name, "x").ok());
    }
    EXPECT_EQ(c.OutEntries(), std::vector<std::string>{"secret"});
    EXPECT_EQ(ReadBytes(c.tmp.file("out/secret")), "canary");
}

TEST(FolderHandle, AFileThatIsALinkIsNeitherReadNorStampedOutsideItsFolder) {
    Collection c;
    fs::create_symlink(c.tmp.file("out/secret"), c.tmp.file("col/sub/leak.map"));
    fs::create_symlink("inside.map", c.tmp.file("col/sub/alias.map"));
    const platform::TFolder col = c.Open();
    const platform::Result<platform::TFolder> sub = col.OpenFolder("sub");
    ASSERT_TRUE(sub.ok());
    std::string bytes;
    EXPECT_EQ(sub.value().ReadFile("leak.map", bytes).code(), ELOOP);
    EXPECT_FALSE(sub.value().Stamp("leak.map").ok());
    EXPECT_EQ(sub.value().Kind("leak.map").value(), platform::TEntryKind::Link);
    // A save through a link that stays in the folder writes its target and keeps the link.
    ASSERT_TRUE(platform::SaveFileInPlace(sub.value(), "alias.map", "new").ok());
    EXPECT_TRUE(fs::is_symlink(c.tmp.file("col/sub/alias.map")));
    EXPECT_EQ(ReadBytes(c.tmp.file("col/sub/inside.map")), "new");
    EXPECT_EQ(platform::SaveFileInPlace(sub.value(), "leak.map", "x").code(), ELOOP);
    EXPECT_EQ(ReadBytes(c.tmp.file("out/secret")), "canary");
}

TEST(FolderHandle, MakeFolderMakesWhatIsMissingAndNeverLeaves) {
    const Collection c;
    const platform::TFolder col = c.Open();
    const platform::Result<platform::TFolder> made = col.MakeFolder("new/deeper");
    ASSERT_TRUE(made.ok());
    EXPECT_TRUE(fs::is_directory(c.tmp.file("col/new/deeper")));
    ASSERT_TRUE(platform::WriteFileReplacing(made.value(), "a.map", "copy").ok());
    EXPECT_EQ(ReadBytes(c.tmp.file("col/new/deeper/a.map")), "copy");
    for (const char* relative : {"abs-link/made", "rel-link/made", "../out/made"}) {
        SCOPED_TRACE(relative);
        EXPECT_FALSE(col.MakeFolder(relative).ok());
    }
    EXPECT_EQ(c.OutEntries(), std::vector<std::string>{"secret"});
}

// A thread swaps a subfolder of the collection for a link to the outside folder, again and again, while
// saves, copies, renames and removals go on beneath the collection: every step either works inside or
// fails; none reaches the outside folder.
TEST(FolderHandle, AFolderSwappedForALinkDuringWritesCarriesNothingOutside) {
    Collection c;
    fs::create_directory_symlink(c.out, c.tmp.file("col/swap-link"));
    c.tmp.write("col/sub/image.png", "image");
    const platform::TFolder col = c.Open();
    const platform::Result<platform::TFolder> dest = col.MakeFolder("dest");
    ASSERT_TRUE(dest.ok());
    constexpr int kRuns = 2000;
    constexpr int kInsideAtLeast = 100;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int reachedInside = 0;
    {
        Swapper swap(c.tmp.file("col/sub"), c.tmp.file("col/swap-link"));
        for (int i = 0;
             (i < kRuns || reachedInside < kInsideAtLeast) && std::chrono::steady_clock::now() < deadline;
             ++i) {
            const platform::Result<platform::TFolder> sub = col.OpenFolder("sub");
            if (!sub)
                continue;
            ++reachedInside;
            const std::string name = "w" + std::to_string(i) + ".map";
            (void)platform::WriteFileReplacing(sub.value(), name, "written");
            (void)platform::SaveFileInPlace(sub.value(), "inside.map", "saved");
            (void)platform::CopyFileIntoPlace(sub.value(), "image.png", true, dest.value(), "copy.png");
            (void)sub.value().Rename(name, sub.value(), name + ".renamed", false);
            (void)sub.value().Remove(name + ".renamed");
        }
    }
    EXPECT_GE(reachedInside, kInsideAtLeast);
    EXPECT_EQ(c.OutEntries(), std::vector<std::string>{"secret"});
    EXPECT_EQ(ReadBytes(c.tmp.file("out/secret")), "canary");
    EXPECT_EQ(ReadBytes(c.tmp.file("col/dest/copy.png")), "image");
}

// The image is swapped for a link to a secret file while it is copied: a copy holds the image or nothing.
TEST(FolderHandle, AnImageSwappedForALinkIsNeverCopiedFromItsTarget) {
    Collection c;
    c.tmp.write("col/sub/image.png", "image");
    fs::create_symlink(c.tmp.file("out/secret"), c.tmp.file("col/sub/image.lnk"));
    const platform::TFolder col = c.Open();
    const platform::Result<platform::TFolder> sub = col.OpenFolder("sub");
    const platform::Result<platform::TFolder> dest = col.MakeFolder("dest");
    ASSERT_TRUE(sub.ok() && dest.ok());
    constexpr int kRuns = 1000;
    constexpr int kCopiedAtLeast = 100;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int copied = 0;
    {
        Swapper swap(c.tmp.file("col/sub/image.png"), c.tmp.file("col/sub/image.lnk"));
        for (int i = 0; (i < kRuns || copied < kCopiedAtLeast) && std::chrono::steady_clock::now() < deadline;
             ++i) {
            const std::string name = "copy" + std::to_string(i) + ".png";
            if (!platform::CopyFileIntoPlace(sub.value(), "image.png", false, dest.value(), name).ok())
                continue;
            ++copied;
            EXPECT_EQ(ReadBytes(c.tmp.file("col/dest/" + name)), "image") << name;
        }
    }
    EXPECT_GE(copied, kCopiedAtLeast);
}

TEST(FolderHandle, TemporaryFilesOfAFolderAreMadeAndClearedThroughItsHandle) {
    const Collection c;
    const platform::TFolder col = c.Open();
    platform::TTempFile held;
    ASSERT_TRUE(platform::TTempFile::Create(col, held).ok());
    // What a killed run leaves: a temporary file that nobody holds.
    c.tmp.write("col/.velmora-LEFT00.tmp", "half");
    std::vector<std::string> removed;
    platform::RemoveStaleTempFiles(col, removed);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_NE(removed.front().find("LEFT00.tmp"), std::string::npos);
    EXPECT_TRUE(fs::exists(held.Path()));
    ASSERT_TRUE(held.Commit(col, "done.map", false).ok());
    EXPECT_TRUE(fs::exists(c.tmp.file("col/done.map")));
}

TEST(FolderLocks, TwoSpellingsOfOneFolderAreOneFolder) {
    const Collection c;
    const platform::TFolder col = c.Open();
    const platform::Result<platform::TFolder> viaLink =
        platform::TFolder::Open(c.tmp.file("col/inside-link"));
    const platform::Result<platform::TFolder> sub = col.OpenFolder("sub");
    ASSERT_TRUE(viaLink.ok() && sub.ok());
    EXPECT_EQ(viaLink.value().Id(), sub.value().Id());

    platform::TFolderLocks first;
    ASSERT_TRUE(first.Lock(sub.value(), {}).ok());
    // The same folder under its other spelling is held already: no wait on our own lock.
    ASSERT_TRUE(first.Lock(viaLink.value(), {}).ok());

    // Another run waits for it under either spelling, and gives up when told to.
    std::thread other([&] {
        platform::TFolderLocks second;
        int asked = 0;
        const platform::TLockWait wait{[&](const std::string&, const std::string&, int64_t waitedMs) {
            ++asked;
            return waitedMs < 300;
        }};
        EXPECT_EQ(second.Lock(viaLink.value(), wait).code(), platform::LockGivenUpError);
        EXPECT_GT(asked, 1);
    });
    other.join();
}

TEST(FolderLocks, AWaitingRunNamesTheProcessThatHoldsTheFolder) {
    const Collection c;
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        ::setpgid(0, 0); // flock's child, the sleep, goes with the group
        ::execlp("flock", "flock", c.col.c_str(), "sleep", "30", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    const platform::TFolder col = c.Open();
    platform::TFolderLocks locks;
    std::string named;
    const platform::TLockWait wait{[&](const std::string&, const std::string& who, int64_t waitedMs) {
        named = who;
        return waitedMs < 200;
    }};
    // The holder may need a moment to take the lock; until then the lock is simply ours.
    platform::Result<void> locked;
    for (int i = 0; i < 100 && (locked = locks.Lock(col, wait)).ok(); ++i) {
        locks.Release();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(-holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    ASSERT_EQ(locked.code(), platform::LockGivenUpError);
    EXPECT_EQ(named.rfind("process " + std::to_string(holder), 0), 0u) << named;
    EXPECT_NE(locked.error().Text.find(named), std::string::npos) << locked.error().Text;
}
