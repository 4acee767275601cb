/*
 * Exercises the path tests, whole-file read, atomic write, directory listing and path splitting of
 * platform against real filesystem objects: plain files, folders, symbolic links, a FIFO and a
 * device. Tests that touch the disk build their objects in a TempDir of their own, so entry counts
 * there are exact and tests don't depend on each other. Output arguments are filled with old data
 * before a call, so that a result left uncleared shows up as a mismatch. Failures are compared as
 * errno values.
 */
#include "platform/Files.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testsupport::TempDir;

namespace {

// The mask keeps the permission, set-id and sticky bits and drops the file type. stat follows
// links, so a link reports its target's mode. If stat fails, the expectation records the path and
// the zeroed struct makes the result 0.
mode_t ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// The iterator skips "." and ".." and does not descend, so a subfolder counts as one entry
// whatever it holds.
size_t CountEntries(const std::string& dir) {
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

} // namespace

TEST(Files, ExistenceTestsTellFilesFromDirectories) {
    TempDir tmp;
    std::string file = tmp.write("a.map", "x");
    fs::create_directory(tmp.file("d.map"));
    fs::create_symlink(file, tmp.file("link.map"));
    // The target "gone" is not created. All three predicates follow links, so this name must count
    // as missing although the link itself is there.
    fs::create_symlink(tmp.file("gone"), tmp.file("dangling"));

    // The last row looks like a drive path, but here it is one relative name containing
    // backslashes, and no such file is expected in the working directory.
    struct Case {
        std::string path;
        bool exists, dir, regular;
    } cases[] = {
        {file, true, false, true},
        {tmp.file("d.map"), true, true, false},
        {tmp.file("link.map"), true, false, true},
        {tmp.file("dangling"), false, false, false},
        {tmp.file("missing"), false, false, false},
        {"", false, false, false},
        {"E:\\maps\\a.jpg", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(platform::PathExists(c.path), c.exists);
        EXPECT_EQ(platform::IsDirectory(c.path), c.dir);
        EXPECT_EQ(platform::IsRegularFile(c.path), c.regular);
    }
}

TEST(Files, ReadWholeFileGivesEveryByte) {
    TempDir tmp;
    // Counted from the literal: a length written by hand read past its end.
    constexpr char raw[] = "line1\r\nzero\0byte\xff\xd1\n";
    // The explicit length, 19 bytes without the terminator, keeps the embedded zero. Building the
    // string from the pointer alone would stop after 11 bytes, at the end of "zero".
    std::string bytes(raw, sizeof raw - 1);
    bytes += std::string(1 << 20, 'x'); // larger than any single buffer the reader might assume
    std::string path = tmp.write("a.map", bytes);
    // Starting with text shows that the read replaces the string instead of appending to it.
    std::string got = "old content";
    ASSERT_TRUE(platform::ReadWholeFile(path, got).ok());
    EXPECT_EQ(got, bytes);

    std::string empty = tmp.write("empty.map", "");
    // An empty file is a success, not an error. got still holds over a megabyte from the read
    // above, so its being empty proves it was cleared.
    ASSERT_TRUE(platform::ReadWholeFile(empty, got).ok());
    EXPECT_TRUE(got.empty());
}

TEST(Files, ReadWholeFileRefusesWhatIsNotAReadableFile) {
    TempDir tmp;
    fs::create_directory(tmp.file("dir.map"));
    ASSERT_EQ(::mkfifo(tmp.file("pipe.map").c_str(), 0644), 0);

    struct Case {
        std::string path;
        int code;
    } cases[] = {
        {tmp.file("missing.map"), ENOENT},
        {tmp.file("dir.map"), EISDIR},
        {tmp.file("pipe.map"), EINVAL}, // must not block waiting for a writer
        {"/dev/zero", EINVAL},          // must not read forever
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // A failed read must also clear the output, so a caller who overlooks the error doesn't go
        // on with stale bytes.
        std::string got = "stale";
        platform::Result<void> r = platform::ReadWholeFile(c.path, got);
        EXPECT_EQ(r.code(), c.code);
        EXPECT_FALSE(r.error().Text.empty());
        EXPECT_TRUE(got.empty());
    }
    std::string got;
    // The text is compared whole: for a missing file it is exactly the system's message, with no
    // path added.
    EXPECT_EQ(platform::ReadWholeFile(tmp.file("missing.map"), got).error().Text,
              platform::SystemErrorText(ENOENT));
}

TEST(Files, AtomicWriteReplacesContentAndKeepsPermissions) {
    TempDir tmp;
    std::string path = tmp.write("a.map", "old old old old");
    // 0640 is neither the 0644 a new file gets under a umask of 022 nor the 0600 usual for
    // temporary files, so finding it afterwards shows it was taken from the old file.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);

    ASSERT_TRUE(platform::WriteFileAtomic(path, "new").ok());
    EXPECT_EQ(testsupport::ReadBytes(path), "new");
    EXPECT_EQ(ModeOf(path), 0640u);
    EXPECT_EQ(CountEntries(tmp.str()), 1u) << "the temporary file must be gone";

    // A new file gets the ordinary permissions (0666 less the umask the program started with), not
    // the private ones of a temporary file.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    std::string fresh = tmp.file("fresh.map");
    // The length 3 keeps the zero byte and the "b" after it, on the writing side as well as in the
    // comparison.
    ASSERT_TRUE(platform::WriteFileAtomic(fresh, std::string("a\0b", 3)).ok());
    // With a umask of 022, for example, this is 0644.
    EXPECT_EQ(ModeOf(fresh), 0666u & ~mask);
    EXPECT_EQ(testsupport::ReadBytes(fresh), std::string("a\0b", 3));
}

TEST(Files, AtomicWriteThroughALinkReplacesTheLinkedFile) {
    TempDir tmp;
    std::string real = tmp.write("real/a.map", "old");
    std::string link = tmp.file("a.map");
    fs::create_symlink(real, link);

    ASSERT_TRUE(platform::WriteFileAtomic(link, "new").ok());
    // Renaming a new file onto the link's own name would leave a regular file here and the old
    // content in real/a.map. The two checks together rule that out.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(testsupport::ReadBytes(real), "new");
}

TEST(Files, FailedAtomicWriteLeavesNothingBehind) {
    TempDir tmp;
    fs::create_directory(tmp.file("dir.map"));

    platform::Result<void> r = platform::WriteFileAtomic(tmp.file("no/such/dir/a.map"), "x");
    EXPECT_EQ(r.code(), ENOENT);
    // Searched for, not compared whole, since a write error may say more than the system message.
    EXPECT_NE(r.error().Text.find(platform::SystemErrorText(ENOENT)), std::string::npos) << r.error().Text;

    EXPECT_EQ(platform::WriteFileAtomic(tmp.file("dir.map"), "x").code(), EISDIR);
    EXPECT_TRUE(fs::is_directory(tmp.file("dir.map")));
    // dir.map is the single entry: neither a temporary file nor a newly made "no" folder remains.
    EXPECT_EQ(CountEntries(tmp.str()), 1u);
}

TEST(Files, ListDirectoryNamesEntriesAndTellsDirectories) {
    TempDir tmp;
    tmp.write("a.map", "");
    tmp.write("B.MAP", "");
    fs::create_directory(tmp.file("sub.map"));
    fs::create_directory_symlink(tmp.file("sub.map"), tmp.file("linked"));
    fs::create_symlink(tmp.file("a.map"), tmp.file("filelink"));

    std::vector<platform::DirEntry> entries;
    ASSERT_TRUE(platform::ListDirectory(tmp.str(), entries).ok());
    // Listing order is unspecified, so sort first. The comparison is by byte value, which puts
    // "B.MAP" before "a.map".
    std::sort(entries.begin(), entries.end(), [](auto& a, auto& b) { return a.Name < b.Name; });
    // Must be an ASSERT: the loop below indexes expected by the entry count and would run past its
    // five rows if there were more.
    ASSERT_EQ(entries.size(), 5u);
    // IsDir describes what a link leads to and IsLink the entry itself, so "linked" has both set
    // while "filelink" has IsLink alone.
    struct Expect {
        const char* name;
        bool dir, link;
    } expected[] = {
        {"B.MAP", false, false}, {"a.map", false, false},  {"filelink", false, true},
        {"linked", true, true},  {"sub.map", true, false},
    };
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(entries[i].Name, expected[i].name);
        EXPECT_EQ(entries[i].IsDir, expected[i].dir);
        EXPECT_EQ(entries[i].IsLink, expected[i].link);
    }

    // entries still holds the five names from above, so the empty check shows that a failed
    // listing clears them.
    EXPECT_EQ(platform::ListDirectory(tmp.file("missing"), entries).code(), ENOENT);
    EXPECT_TRUE(entries.empty());
    EXPECT_EQ(platform::ListDirectory(tmp.file("a.map"), entries).code(), ENOTDIR);
}

TEST(Files, NativePathSplitAndJoin) {
    // The split is at the last slash. The slash belongs to neither part, except that the root
    // keeps it as its folder; without a slash the folder is empty, and after a trailing one the
    // name is empty.
    struct Case {
        const char* path;
        const char* dir;
        const char* name;
    } cases[] = {
        {"/maps/a.map", "/maps", "a.map"},
        {"/a.map", "/", "a.map"},
        {"a.map", "", "a.map"},
        {"rel/dir/a.map", "rel/dir", "a.map"},
        {"/maps/", "/maps", ""},
        {"C:\\maps\\a.map", "", "C:\\maps\\a.map"}, // a backslash is an ordinary character here
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(platform::PathDir(c.path), c.dir);
        EXPECT_EQ(platform::PathName(c.path), c.name);
    }
    EXPECT_EQ(platform::JoinPath("/maps", "a.map"), "/maps/a.map");
    EXPECT_EQ(platform::JoinPath("", "a.map"), "a.map");
    // A slash is put after any non-empty folder, even one that ends in a slash. Splitting "/a.map"
    // and joining the parts therefore gives "//a.map", not the same text.
    EXPECT_EQ(platform::JoinPath("/", "a.map"), "//a.map");
}
