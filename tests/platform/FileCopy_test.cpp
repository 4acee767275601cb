#include "platform/FileCopy.h"
#include "support/TempDir.h"

#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

using testsupport::ReadBytes;
using testsupport::TempDir;
namespace fs = std::filesystem;

namespace {

std::string Pattern(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + i / 4096) & 0xFF);
    return bytes;
}

} // namespace

TEST(FileCopy, CopiesBytesModeAndTimeReplacingAnOldFile) {
    TempDir dir;
    for (size_t size : {size_t{0}, size_t{1}, size_t{20 * 1024 * 1024 + 7}}) {
        SCOPED_TRACE(size);
        auto src = dir.write("src.bin", Pattern(size));
        auto dst = dir.write("dst.bin", "an older and longer file than some of the sources");
        ::chmod(src.c_str(), 0640);
        fs::last_write_time(src, fs::file_time_type::clock::now() - std::chrono::hours(50));

        auto r = platform::CopyFileKeepingTime(src, dst);
        ASSERT_TRUE(r.ok()) << r.error().Text;
        EXPECT_EQ(ReadBytes(dst), ReadBytes(src));
        EXPECT_EQ(fs::last_write_time(dst), fs::last_write_time(src));
        EXPECT_EQ(fs::status(dst).permissions(), fs::status(src).permissions());
    }
}

TEST(FileCopy, ReportsProgressAndAStopLeavesNoPartialFile) {
    TempDir dir;
    auto src = dir.write("big.bin", Pattern(24 * 1024 * 1024));
    auto dst = dir.file("copy.bin");
    std::vector<int64_t> seen;
    auto r = platform::CopyFileKeepingTime(src, dst, [&](int64_t copied) {
        seen.push_back(copied);
        return seen.size() < 2;
    });
    EXPECT_EQ(r.code(), ECANCELED);
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_GT(seen[1], seen[0]);
    EXPECT_FALSE(fs::exists(dst));
}

TEST(FileCopy, FailuresAreValuesAndTouchNothing) {
    TempDir dir;
    auto src = dir.write("a.bin", "abc");
    fs::create_directory(dir.file("folder"));

    EXPECT_EQ(platform::CopyFileKeepingTime(dir.file("missing.bin"), dir.file("x.bin")).code(), ENOENT);
    EXPECT_FALSE(fs::exists(dir.file("x.bin")));
    EXPECT_EQ(platform::CopyFileKeepingTime(dir.file("folder"), dir.file("x.bin")).code(), EISDIR);
    EXPECT_EQ(platform::CopyFileKeepingTime(src, dir.file("no/such/dir/x.bin")).code(), ENOENT);
    // The same file under a second name: refused before a byte of it is lost.
    fs::create_hard_link(src, dir.file("link.bin"));
    EXPECT_FALSE(platform::CopyFileKeepingTime(src, dir.file("link.bin")).ok());
    EXPECT_EQ(ReadBytes(src), "abc");
}

#include "platform/FileMove.h"

TEST(FileMove, MovesButNeverReplaces) {
    TempDir dir;
    auto a = dir.write("a.jpg", "image a");
    auto b = dir.write("b.jpg", "image b");

    EXPECT_EQ(platform::MoveFileNoReplace(a, b).code(), EEXIST);
    EXPECT_EQ(ReadBytes(a), "image a");
    EXPECT_EQ(ReadBytes(b), "image b");

    ASSERT_TRUE(platform::MoveFileNoReplace(a, dir.file("c.jpg")).ok());
    EXPECT_FALSE(fs::exists(a));
    EXPECT_EQ(ReadBytes(dir.file("c.jpg")), "image a");
    EXPECT_EQ(platform::MoveFileNoReplace(a, dir.file("d.jpg")).code(), ENOENT);
}

// A copy into place goes through a temporary file: the old destination stays until the copy is
// whole, and a source that is not the size it was measured at, or not a file at all, fails it.
TEST(FileCopy, IntoPlaceReplacesOnlyWithAWholeCopyOfThePlannedSize) {
    TempDir tmp;
    const std::string src = tmp.write("src.bin", Pattern(100000));
    ::chmod(src.c_str(), 0640);
    const std::string fifo = tmp.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    struct Case {
        const char* name;
        std::string source;
        int64_t expected;
        bool fails;
        int error;
        std::string text; // of a failure that is no system error: both sizes named
    } cases[] = {
        {"size as planned", src, 100000, false, 0, ""},
        {"size not checked", src, -1, false, 0, ""},
        {"source shrank", src, 100001, true, 0,
         "the source ended before its measured size: it holds 100000 bytes, measured 100001"},
        {"source grew", src, 99999, true, 0,
         "the source grew past its measured size: it holds 100000 bytes, measured 99999"},
        {"a FIFO is refused at once", fifo, 10, true, EINVAL, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dest = tmp.write("out/dest.bin", "old");
        const auto r = platform::CopyFileIntoPlace(c.source, dest, c.expected);
        EXPECT_EQ(r.ok(), !c.fails);
        EXPECT_EQ(r.code(), c.error);
        if (!c.text.empty()) {
            EXPECT_EQ(r.error().Text, c.text);
        }
        if (!c.fails) {
            EXPECT_TRUE(ReadBytes(dest) == ReadBytes(src));
            EXPECT_EQ(fs::status(dest).permissions() & fs::perms::all, fs::perms(0640));
        } else {
            EXPECT_EQ(ReadBytes(dest), "old");
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(tmp.file("out")), fs::directory_iterator()), 1)
            << "no temporary file is left";
    }
}
