/*
 * Drives platform::TTempFile against a real folder and judges it by what the disk then holds:
 * contents, entry counts and mode bits. A file is created in the target folder, filled through its
 * descriptor, then committed to a final name, discarded or left to its destructor. Entry counts
 * catch stray files that a check of one path would miss.
 */
#include "platform/TempFiles.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include "platform/RawFile.h"
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testsupport::TempDir;

namespace {

// A file that cannot be opened reads as "", so an absent file and an empty one look alike here.
std::string Content(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A failed ASSERT leaves only this helper; the calling test carries on.
void Write(const platform::TTempFile& f, std::string_view bytes) {
    ASSERT_EQ(::write(f.Fd(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

size_t Entries(const TempDir& tmp) {
    return static_cast<size_t>(std::distance(fs::directory_iterator(tmp.path()), fs::directory_iterator()));
}

} // namespace

TEST(TempFiles, CommitPutsTheBytesUnderTheFinalNameOnlyWhenComplete) {
    TempDir tmp;
    // 251 characters plus ".png" make 255.
    const std::string longName(255 - 4, 'n'); // the longest name the file system allows
    struct Case {
        std::string name;
        bool existing, replace;
        std::string expected;
        int error;
    } cases[] = {
        {"new.png", false, false, "new", 0},
        {"old.png", true, true, "new", 0},
        {"kept.png", true, false, "old", EEXIST},
        {longName + ".png", false, false, "new", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.substr(0, 20));
        std::string final = tmp.file(c.name);
        if (c.existing)
            tmp.write(c.name, "old");
        platform::TTempFile f;
        ASSERT_TRUE(platform::TTempFile::Create(tmp.str(), f).ok());
        EXPECT_TRUE(platform::IsTempFileName(platform::PathName(f.Path())));
        Write(f, "new");
        EXPECT_EQ(Content(final), c.existing ? "old" : "")
            << "nothing under the final name before the commit";
        EXPECT_EQ(f.Commit(final, c.replace).code(), c.error);
        EXPECT_EQ(Content(final), c.expected);
    }
    // Four cases leave four files, so the refused commit of kept.png must lose its temporary once
    // f leaves scope.
    EXPECT_EQ(Entries(tmp), std::size(cases)) << "no temporary file is left on any path";
}

TEST(TempFiles, CleanupRemovesLeftoversButNeverAFileStillBeingWritten) {
    TempDir tmp;
    platform::TTempFile held;
    ASSERT_TRUE(platform::TTempFile::Create(tmp.str(), held).ok());
    // Six characters stand before ".tmp" here and eight in the next name, so only this one may go.
    std::string leftover = tmp.write(".velmora-abc123.tmp", "from a killed run");
    tmp.write(".velmora-toolong1.tmp", "not of our form");
    tmp.write("map.map.tmp", "not ours");

    std::vector<std::string> removed;
    platform::RemoveStaleTempFiles(tmp.str(), removed);
    EXPECT_EQ(removed, std::vector<std::string>{leftover});
    EXPECT_TRUE(fs::exists(held.Path()));
    // The held file and the two foreign names remain.
    EXPECT_EQ(Entries(tmp), 3u);

    std::string heldPath = held.Path();
    held.Discard();
    EXPECT_FALSE(fs::exists(heldPath));
}

// A copy engine's temporary file is written past the system cache where the file system allows it,
// and takes the mode of the file it replaces, or a new file's.
TEST(TempFiles, DirectWhereAllowedAndTheModeOfWhatItReplaces) {
    TempDir tmp;
    platform::TTempFile f;
    ASSERT_TRUE(platform::TTempFile::Create(tmp.str(), f, true).ok());
    // Holds on either kind of file system, as the expectation follows what the folder allows.
    EXPECT_EQ(platform::IsDirect(f.Fd()), !platform::DirectIoRefused(tmp.str()));

    const std::string old = tmp.write("old.bin", "old");
    ::chmod(old.c_str(), 0604);
    ASSERT_TRUE(f.TakeModeOf(old).ok());
    struct stat st {};
    ::fstat(f.Fd(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0604u);

    // umask can be read only by setting it, so the old value is put back at once.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    // new.bin does not exist, so the 0604 taken before must give way: with a mask of 022 the
    // result is 0644.
    ASSERT_TRUE(f.TakeModeOf(tmp.file("new.bin")).ok());
    ::fstat(f.Fd(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0666u & ~mask);
}
