/*
 * Checks how a path is split into a drive and the names below it, first for Windows text paths and
 * then for mounted file systems. The Windows cases run from a table and need no real files. The
 * mount cases put a small memory file system under a temp folder and expect its mount point to act
 * as the drive.
 */
#include "engine/tasks/DriveParts.h"
#include "platform/MountFixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using namespace tolva;

TEST(WindowsDriveParts, DriveAndNames) {
    struct Case {
        const char* path;
        std::string drive;
        std::vector<std::string> parts;
    };
    // The drive is the first part even when there is none: maps\a.jpg gives an empty string, then
    // maps and a.jpg.
    const Case cases[] = {
        {"C:\\maps\\a.jpg", "C:", {"C:", "maps", "a.jpg"}},
        {"c:\\\\maps\\\\a.jpg\\", "c:", {"c:", "maps", "a.jpg"}}, // empty names are skipped
        {"\\\\srv\\share\\m\\a.jpg", "\\\\srv\\share", {"\\\\srv\\share", "m", "a.jpg"}},
        {"\\\\srv\\share2", "\\\\srv\\share2", {"\\\\srv\\share2"}},
        {"\\\\srv", "\\\\srv", {"\\\\srv"}},
        {"maps\\a.jpg", "", {"", "maps", "a.jpg"}},
    };
    TWindowsDriveParts w;
    for (const auto& c : cases) {
        EXPECT_EQ(w.DrivePart(c.path), c.drive) << c.path;
        EXPECT_EQ(w.PathParts(c.path), c.parts) << c.path;
    }
    EXPECT_EQ(w.Compare("C:", "c:"), 0);
    // Case must be folded here, since by plain bytes 'c' (99) would sort after 'D' (68).
    EXPECT_LT(w.Compare("c:", "D:"), 0);
    EXPECT_LT(w.Compare("\\\\srv\\share", "\\\\srv\\share2"), 0);
    EXPECT_EQ(w.Join("C:", "maps"), "C:\\maps");
}

using MountDriveParts = MountFixture;

TEST_F(MountDriveParts, DriveIsTheMountPointOfTheCanonicalPath) {
    std::string mem = MountMemoryFs("tmpfs", "mem", "size=4m");
    ASSERT_FALSE(mem.empty());
    fs::create_directory_symlink(mem, tmp_.file("alias"));
    // Answers are canonical paths, so the expected value must be resolved the same way.
    const std::string memPoint = fs::canonical(mem).string();

    TMountDriveParts parts; // made after the mount, so it sees it
    EXPECT_EQ(parts.DrivePart(mem + "/not/yet/made.jpg"), memPoint);
    EXPECT_EQ(parts.DrivePart(tmp_.file("alias/x.jpg")), memPoint) << "through a link";
    EXPECT_EQ(parts.DrivePart(tmp_.file("beside.jpg")), "/");
    EXPECT_EQ(parts.PathParts(tmp_.file("alias/a/b.jpg")),
              (std::vector<std::string>{memPoint, "a", "b.jpg"}));
    // The root already ends in a slash, so no second one may be added.
    EXPECT_EQ(parts.Join("/", "home"), "/home");
    EXPECT_EQ(parts.Join(memPoint, "a"), memPoint + "/a");
    EXPECT_NE(parts.Compare("/data/Maps", "/data/maps"), 0) << "names differ by case here";
}
