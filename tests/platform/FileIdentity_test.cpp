// A file's identity tells its states apart without reading it: a rewrite that keeps the size and sets the
// modification time back still shows, and a file left alone shows the same identity each time.

#include "platform/FileIdentity.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;
using testsupport::TempDir;

TEST(FileIdentity, ARewriteShowsEvenWithSizeAndTimeKept) {
    TempDir dir;
    const std::string file = dir.write("a.map", "first content");
    platform::TFileIdentity before, again, after;
    ASSERT_TRUE(platform::GetFileIdentity(file, before).ok());
    ASSERT_TRUE(platform::GetFileIdentity(file, again).ok());
    EXPECT_TRUE(before == again);
    EXPECT_EQ(before.Size, 13);
    EXPECT_GT(before.MtimeNs, 0);

    // File times move in ticks of the system's clock (milliseconds): the rewrite comes a few ticks later.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto mtime = fs::last_write_time(file);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "other content";
    fs::last_write_time(file, mtime);
    ASSERT_TRUE(platform::GetFileIdentity(file, after).ok());
    EXPECT_EQ(after.Size, before.Size);
    EXPECT_EQ(after.MtimeNs, before.MtimeNs);
    EXPECT_FALSE(after == before) << "the change time tells the rewrite";

    EXPECT_FALSE(platform::GetFileIdentity(dir.file("missing.map"), after).ok());
}
