/*
 * Exercises the file and memory helpers around a block copy against real files in temp folders. A
 * destination is created at its expected length, written through the returned handle, then
 * finished, which cuts it to size and sets its time. Other tests cover opening a source, flushing,
 * reading a size and allocating page-aligned blocks. Failures are checked by error code, and where
 * it matters by the path or text kept with them.
 */
#include "engine/copiers/EngineFiles.h"
#include "platform/Memory.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace tolva;

namespace {

// Both fields are non-zero, so a time that loses its second field on the way to disk fails the
// comparison.
constexpr FileTime kWhen{1500000000, 250000000};

// Gives -1 when the path cannot be read, so a missing file is not mistaken for an empty one.
int64_t LengthOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

} // namespace

TEST(CreateDestFile, MakesMissingFoldersAndPreSizes) {
    struct Case {
        const char* name;
        uint32_t flags;
        int64_t preSize;
    };
    // 100000 is no multiple of 4096 (24 pages make 98304, with 1696 over), yet the length must
    // come out exact even with the direct flag.
    const Case cases[] = {
        {"empty", 0, 0},
        {"one page", kFileAttributeNormal, 4096},
        {"direct, odd size", kFileFlagNoBuffering | kFileAttributeNormal, 100000},
    };
    for (const auto& c : cases) {
        testsupport::TempDir dir;
        std::string path = dir.file("one/two/dest.bin");
        const auto created = CreateDestFile(path, c.flags, c.preSize);
        ASSERT_TRUE(created.ok()) << c.name;
        const FileHandle h = created.value();
        // Seeking by 0 from the current place only reads the pointer. Pre-sizing must leave it at
        // 0, because the first block is written there.
        EXPECT_EQ(SeekFile(h, SeekOrigin::FromCurrent, 0).value(), 0) << c.name;
        EXPECT_TRUE(platform::CloseFile(h).ok());
        EXPECT_TRUE(fs::is_directory(dir.file("one/two"))) << c.name;
        EXPECT_EQ(LengthOf(path), c.preSize) << c.name;
    }
}

TEST(CreateDestFile, ReplacesAnExistingFile) {
    testsupport::TempDir dir;
    std::string path = dir.write("d/dest.bin", std::string(50000, 'x'));
    const auto h = CreateDestFile(path, 0, 0);
    ASSERT_TRUE(h.ok());
    EXPECT_TRUE(platform::CloseFile(h.value()).ok());
    // With a pre-size of 0, any of the 50000 old bytes left behind would show in the length.
    EXPECT_EQ(LengthOf(path), 0);
}

TEST(CreateDestFile, AFailureCarriesTheErrorOfTheStepThatFailed) {
    testsupport::TempDir dir;
    dir.write("blocker", "a file where a folder should be");
    // The folder cannot be made: its error, naming the level that is in the way.
    const auto folder = CreateDestFile(dir.file("blocker/sub/dest.bin"), 0, 0);
    ASSERT_FALSE(folder.ok());
    EXPECT_EQ(folder.code(), ENOTDIR);
    EXPECT_EQ(folder.error().Path, dir.file("blocker"));

    // The folder exists, the file cannot be made (a folder has its name): the create's own error.
    fs::create_directories(dir.file("d/taken"));
    const auto file = CreateDestFile(dir.file("d/taken"), 0, 0);
    ASSERT_FALSE(file.ok());
    EXPECT_EQ(file.code(), EISDIR);
    EXPECT_EQ(file.error().Path, dir.file("d/taken"));
}

// The block copiers write whole sectors and leave the pointer up to a sector past the end; finishing
// cuts the file back to its size. A pointer already at the size leaves the length alone.
TEST(FinishFile, CutsThePaddingAndSetsTheTime) {
    struct Case {
        const char* name;
        uint32_t flags;
        int64_t written;
        int64_t size;
    };
    // In the padded cases 131072 bytes are written for a size of 100000, so 31072 must be cut off.
    // In the other two, the pointer already equals the size.
    const Case cases[] = {
        {"padded, cached", 0, 131072, 100000},
        {"padded, direct", kFileFlagNoBuffering, 131072, 100000},
        {"exact", kFileFlagNoBuffering, 131072, 131072},
        {"pre-sized, exact pointer", 0, 65536, 65536},
    };
    for (const auto& c : cases) {
        testsupport::TempDir dir;
        std::string path = dir.file("dest.bin");
        const auto created = CreateDestFile(path, c.flags, c.written);
        ASSERT_TRUE(created.ok()) << c.name;
        const FileHandle h = created.value();
        // Direct writes need an aligned buffer as well as a suitable length, so the data comes
        // from whole pages rather than a string.
        void* mem = platform::AllocPages(c.written, nullptr, false).value();
        std::memset(mem, 'z', static_cast<size_t>(c.written));
        ASSERT_EQ(platform::WriteFile(h, mem, c.written).value(), c.written) << c.name;
        platform::FreePages(mem, c.written);

        // The handle is handed over here: the test does not close it afterwards, and goes on by
        // path alone.
        EXPECT_TRUE(FinishFile(h, path, kWhen, c.size)) << c.name;
        EXPECT_EQ(LengthOf(path), c.size) << c.name;
        EXPECT_EQ(platform::GetLastWriteTime(path), kWhen) << c.name;
        EXPECT_EQ(testsupport::ReadBytes(path), std::string(static_cast<size_t>(c.size), 'z')) << c.name;
    }
}

TEST(FinishFile, ReportsSuccessEvenWhenTheFileIsGone) {
    testsupport::TempDir dir;
    std::string path = dir.file("dest.bin");
    const FileHandle h = CreateDestFile(path, 0, 0).value();
    ASSERT_EQ(platform::WriteFile(h, "abc", 3).value(), 3);
    // Removing the name leaves the open handle usable, so the cut from 3 bytes to 2 can still
    // work, while anything done by path finds no file. The result must be true all the same.
    fs::remove(path);
    EXPECT_TRUE(FinishFile(h, path, kWhen, 2));
    EXPECT_FALSE(fs::exists(path)) << "nothing is created again";
}

TEST(OpenSourceFile, ReadsFromTheStart) {
    testsupport::TempDir dir;
    std::string path = dir.write("src.bin", "0123456789");
    for (uint32_t flags : {0u, kFileFlagNoBuffering | kFileAttributeNormal}) {
        const auto h = OpenSourceFile(path, flags);
        ASSERT_TRUE(h.ok());
        EXPECT_EQ(SeekFile(h.value(), SeekOrigin::FromCurrent, 0).value(), 0);
        EXPECT_TRUE(platform::CloseFile(h.value()).ok());
    }
    // A failed open keeps the system's error code, so a caller can tell a missing source from
    // other failures.
    EXPECT_EQ(OpenSourceFile(dir.file("missing"), 0).code(), ENOENT);
}

TEST(FlushFile, FlushesExistingFilesAndSkipsMissingOnes) {
    testsupport::TempDir dir;
    std::string path = dir.write("f", "data");
    FlushFile(path);
    EXPECT_EQ(testsupport::ReadBytes(path), "data");
    // There is no result to check, so the test looks for the side effect: flushing must not create
    // the file.
    FlushFile(dir.file("missing"));
    EXPECT_FALSE(fs::exists(dir.file("missing")));
}

TEST(GetFileSize64, SizeOfAFileAndZeroForAnythingElse) {
    testsupport::TempDir dir;
    // One byte short of 131072, so a size rounded up to a sector or page would be noticed.
    EXPECT_EQ(GetFileSize64(dir.write("f", std::string(131071, 'a'))), 131071);
    // Zero is also the size of an empty file, so callers cannot use it to tell whether the file
    // exists.
    EXPECT_EQ(GetFileSize64(dir.file("missing")), 0);
    EXPECT_EQ(GetFileSize64(dir.str()), 0);
}

TEST(AllocBlock, PageAlignedMemoryAndTheTwoReasons) {
    const auto block = AllocBlock(3 * 65536);
    ASSERT_TRUE(block.ok());
    void* p = block.value();
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % static_cast<uintptr_t>(platform::PageSize()), 0u);
    // Writing every byte shows that the whole block is usable memory and not just reserved
    // addresses.
    std::memset(p, 1, 3 * 65536);
    FreeBlock(p, 3 * 65536);
    // A null pointer is accepted, whatever size comes with it.
    FreeBlock(nullptr, 4096);

    const auto nothing = AllocBlock(0);
    ASSERT_FALSE(nothing.ok());
    EXPECT_EQ(nothing.error().Text, "Pointer not assigned");

    // An address-space limit just above what the process uses makes the system refuse.
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_AS, &old), 0);
    long long vmKb = 0;
    std::ifstream status("/proc/self/status");
    // The value follows the 7 characters of "VmSize:". std::stoll skips the blanks before the
    // number and stops at the unit, which is kB, hence the factor 1024 below.
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmSize:", 0) == 0)
            vmKb = std::stoll(line.substr(7));
    rlimit tight = old;
    // Leaves 64 MiB of room, enough for small allocations but far below the 512 MiB asked for
    // next. Only the soft limit is lowered, so the process may raise it again without extra
    // rights.
    tight.rlim_cur = static_cast<rlim_t>(vmKb * 1024 + (64 << 20));
    ASSERT_EQ(::setrlimit(RLIMIT_AS, &tight), 0);
    // The old limit is put back before anything is checked, because a failed ASSERT returns at
    // once and would leave the later tests short of memory.
    const auto refused = AllocBlock(512 << 20);
    ::setrlimit(RLIMIT_AS, &old);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().Text, "Could not reserve or commit memory");
    EXPECT_EQ(refused.code(), ENOMEM) << "the system's reason is kept beside the engine's text";
    if (refused.ok())
        FreeBlock(refused.value(), 512 << 20);
}
