// Paths as users give them: a trailing separator, a name that Windows knows as a device. Each reaches its
// file through the platform layer on every system.

#include "platform/Files.h"
#include "platform/RawFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Native(const std::string& path) {
    return platform::NativeSeparators(path);
}

} // namespace

TEST(PathSpelling, TrailingSeparatorsAreDroppedButARootKeepsItsOwn) {
    struct Case {
        std::string given, expected;
    } cases[] = {
        {"maps/", "maps"},  {"maps//", "maps"},  {"/", "/"},       {"maps", "maps"}, {"", ""},
#ifdef _WIN32
        {"maps\\", "maps"}, {"maps\\/", "maps"}, {"C:\\", "C:\\"}, {"C:/", "C:/"},
#endif
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::WithoutTrailingSeparators(c.given), c.expected) << c.given;

    testsupport::TempDir tmp;
    const std::string dir = platform::AbsolutePath(tmp.str());
    EXPECT_EQ(platform::AbsolutePath(tmp.str() + "/"), dir);
    EXPECT_EQ(platform::JoinPath(platform::AbsolutePath(tmp.str() + "/"), "a.jpg"),
              Native(dir + platform::PathSeparator + "a.jpg"));
}

TEST(PathSpelling, DeviceNamesAreFileNamesInAFolder) {
    testsupport::TempDir tmp;
    const std::string dir = platform::AbsolutePath(tmp.str());
    const std::vector<std::string> names = {"CON.map", "aux.jpg"};
    for (const std::string& name : names) {
        const std::string path = platform::JoinPath(dir, name);
        EXPECT_EQ(platform::AbsolutePath(path), path);
        ASSERT_TRUE(platform::WriteFileAtomic(path, "bytes of " + name).ok()) << name;
        EXPECT_TRUE(platform::IsRegularFile(path)) << name;
        std::string bytes;
        ASSERT_TRUE(platform::ReadWholeFile(path, bytes).ok()) << name;
        EXPECT_EQ(bytes, "bytes of " + name);
    }
    std::vector<platform::DirEntry> entries;
    ASSERT_TRUE(platform::ListDirectory(dir, entries).ok());
    EXPECT_EQ(entries.size(), names.size());
    // Removed by their long form too: the test folder's own cleanup knows no other.
    for (const std::string& name : names)
        EXPECT_TRUE(platform::DeleteFile(platform::JoinPath(dir, name)).ok()) << name;
}
