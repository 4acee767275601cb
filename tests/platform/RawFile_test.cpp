#include "MountFixture.h"
#include "platform/Memory.h"
#include "platform/RawFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>

namespace {

using namespace platform;

// Page-aligned memory for direct reads and writes, released with the test.
struct Pages {
    explicit Pages(int64_t n) : size(n), p(static_cast<char*>(AllocPages(n, nullptr, false))) {}
    ~Pages() { FreePages(p, size); }
    int64_t size;
    char* p;
};

// Writes and reads back 3 pages plus a piece through the given folder; the last write is rounded up
// to whole pages as the block copiers do, and the length cut back afterwards.
void RoundTrip(const std::string& dir, bool expectDirect) {
    const int64_t page = PageSize();
    const int64_t size = 3 * page + 100;
    const int64_t padded = 4 * page;
    Pages out(padded), in(padded);
    for (int64_t i = 0; i < padded; ++i)
        out.p[i] = static_cast<char>(i * 7);
    std::string path = dir + "/f.bin";

    FileHandle w = CreateForWriting(path, true);
    ASSERT_NE(w, kInvalidFile) << std::strerror(LastSystemError());
    EXPECT_EQ(IsDirect(w), expectDirect);
    EXPECT_EQ(WriteFile(w, out.p, padded), padded);
    EXPECT_TRUE(SetFileLength(w, size));
    EXPECT_TRUE(CloseFile(w));
    EXPECT_EQ(RegularFileSize(path), size);

    FileHandle r = OpenForReading(path, true);
    ASSERT_NE(r, kInvalidFile);
    EXPECT_EQ(IsDirect(r), expectDirect);
    EXPECT_EQ(ReadFile(r, in.p, padded), size) << "a read past the end returns what there is";
    EXPECT_EQ(std::memcmp(in.p, out.p, static_cast<size_t>(size)), 0);
    EXPECT_EQ(ReadFile(r, in.p, page), 0) << "at the end";
    EXPECT_TRUE(CloseFile(r));
}

} // namespace

TEST(RawFile, DirectIoWhereTheFileSystemAllowsIt) {
    testsupport::TempDir dir;
    RoundTrip(dir.str(), true);
}

using RawFileMounts = MountFixture;

// ramfs has no direct I/O: the open falls back to a cached handle and the copy goes on.
TEST_F(RawFileMounts, CachedWhereTheFileSystemRefusesDirectIo) {
    std::string ram = MountMemoryFs("ramfs", "ram");
    ASSERT_FALSE(ram.empty());
    RoundTrip(ram, false);
}

TEST(RawFile, OpenFailuresGiveTheInvalidHandleAndTheReason) {
    testsupport::TempDir dir;
    EXPECT_EQ(OpenForReading(dir.file("missing"), true), kInvalidFile);
    EXPECT_EQ(LastSystemError(), ENOENT);
    EXPECT_EQ(CreateForWriting(dir.file("no/such/folder/f"), true), kInvalidFile);
    EXPECT_EQ(LastSystemError(), ENOENT);
    EXPECT_EQ(OpenForWriting(dir.file("missing")), kInvalidFile);
}

TEST(RawFile, CreateReplacesAnExistingFile) {
    testsupport::TempDir dir;
    std::string path = dir.write("f", "old content");
    FileHandle h = CreateForWriting(path, false);
    ASSERT_NE(h, kInvalidFile);
    CloseFile(h);
    EXPECT_EQ(RegularFileSize(path), 0);
}

TEST(RawFile, SeekFromEachOrigin) {
    testsupport::TempDir dir;
    FileHandle h = OpenForReading(dir.write("f", std::string(1000, 'x')), false);
    ASSERT_NE(h, kInvalidFile);
    EXPECT_EQ(SeekFile(h, SeekOrigin::FromStart, 100), 100);
    EXPECT_EQ(SeekFile(h, SeekOrigin::FromCurrent, 50), 150);
    EXPECT_EQ(SeekFile(h, SeekOrigin::FromEnd, -1), 999);
    EXPECT_EQ(SeekFile(h, SeekOrigin::FromStart, -1), -1);
    EXPECT_EQ(SeekFile(h, SeekOrigin::FromCurrent, 0), 999) << "a failed seek leaves the position";
    CloseFile(h);
    EXPECT_EQ(SeekFile(h, SeekOrigin::FromCurrent, 0), -1) << "closed handle";
}

TEST(RawFile, LengthGrowsReservedAndShrinks) {
    testsupport::TempDir dir;
    std::string path = dir.file("f");
    FileHandle h = CreateForWriting(path, false);
    ASSERT_NE(h, kInvalidFile);
    ASSERT_TRUE(SetFileLength(h, 1 << 20));
    EXPECT_EQ(SeekFile(h, SeekOrigin::FromCurrent, 0), 0) << "position stays";
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 1 << 20);
    EXPECT_GE(st.st_blocks * 512, 1 << 20) << "the blocks are reserved, not a sparse hole";
    ASSERT_TRUE(SetFileLength(h, 10));
    CloseFile(h);
    EXPECT_EQ(RegularFileSize(path), 10);
}

TEST(RawFile, LastWriteTimeIsSetAloneAndReadBack) {
    testsupport::TempDir dir;
    std::string path = dir.write("f", "x");
    struct timespec times[2] = {{1000, 0}, {2000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);

    const FileTime when{1600000000, 123456789};
    FileHandle h = OpenForWriting(path);
    ASSERT_TRUE(SetLastWriteTime(h, when));
    EXPECT_EQ(GetLastWriteTime(h), when);
    CloseFile(h);
    EXPECT_EQ(GetLastWriteTime(path), when);
    struct stat st {};
    ::stat(path.c_str(), &st);
    EXPECT_EQ(st.st_atim.tv_sec, 1000) << "access time untouched";
    EXPECT_EQ(GetLastWriteTime(dir.file("missing")), FileTime{});
}

TEST(RawFile, SizeOnlyOfRegularFiles) {
    testsupport::TempDir dir;
    EXPECT_EQ(RegularFileSize(dir.write("f", std::string(12345, 'a'))), 12345);
    EXPECT_EQ(RegularFileSize(dir.write("empty", "")), 0);
    EXPECT_EQ(RegularFileSize(dir.str()), -1);
    EXPECT_EQ(RegularFileSize(dir.file("missing")), -1);
}

TEST(RawFile, MakeDirsCreatesEveryMissingLevel) {
    testsupport::TempDir dir;
    EXPECT_TRUE(MakeDirs(dir.file("a/b/c")));
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("a/b/c")));
    EXPECT_TRUE(MakeDirs(dir.file("a/b/c/"))) << "an existing folder, trailing separator";
    dir.write("file", "x");
    EXPECT_FALSE(MakeDirs(dir.file("file/sub")));
    EXPECT_EQ(LastSystemError(), ENOTDIR);
    EXPECT_FALSE(MakeDirs(""));
}

TEST(RawFile, SameExistingFileSeesThroughLinksAndDots) {
    testsupport::TempDir dir;
    std::string a = dir.write("sub/a", "x");
    std::string b = dir.write("sub/b", "x");
    std::filesystem::create_symlink(a, dir.file("link"));
    std::filesystem::create_hard_link(a, dir.file("hard"));
    EXPECT_TRUE(IsSameExistingFile(a, dir.file("link")));
    EXPECT_TRUE(IsSameExistingFile(a, dir.file("hard")));
    EXPECT_TRUE(IsSameExistingFile(a, dir.file("sub/../sub/./a")));
    EXPECT_FALSE(IsSameExistingFile(a, b)) << "equal content, different files";
    EXPECT_FALSE(IsSameExistingFile(a, dir.file("missing")));
}
