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

constexpr FileTime kWhen{1500000000, 250000000};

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
    const Case cases[] = {
        {"empty", 0, 0},
        {"one page", kFileAttributeNormal, 4096},
        {"direct, odd size", kFileFlagNoBuffering | kFileAttributeNormal, 100000},
    };
    for (const auto& c : cases) {
        testsupport::TempDir dir;
        std::string path = dir.file("one/two/dest.bin");
        FileHandle h = CreateDestFile(path, c.flags, c.preSize);
        ASSERT_NE(h, kInvalidFile) << c.name;
        EXPECT_EQ(SeekFile(h, SeekOrigin::FromCurrent, 0), 0) << c.name;
        platform::CloseFile(h);
        EXPECT_TRUE(fs::is_directory(dir.file("one/two"))) << c.name;
        EXPECT_EQ(LengthOf(path), c.preSize) << c.name;
    }
}

TEST(CreateDestFile, ReplacesAnExistingFile) {
    testsupport::TempDir dir;
    std::string path = dir.write("d/dest.bin", std::string(50000, 'x'));
    FileHandle h = CreateDestFile(path, 0, 0);
    ASSERT_NE(h, kInvalidFile);
    platform::CloseFile(h);
    EXPECT_EQ(LengthOf(path), 0);
}

TEST(CreateDestFile, OnlyAFailedFolderSetsTheEngineError) {
    testsupport::TempDir dir;
    dir.write("blocker", "a file where a folder should be");

    EngineLastError = 0;
    EXPECT_EQ(CreateDestFile(dir.file("blocker/sub/dest.bin"), 0, 0), kInvalidFile);
    EXPECT_EQ(EngineLastError, ENOTDIR);

    // The folder exists, the file cannot be made (a folder has its name): invalid handle, error untouched.
    fs::create_directories(dir.file("d/taken"));
    EngineLastError = 0;
    EXPECT_EQ(CreateDestFile(dir.file("d/taken"), 0, 0), kInvalidFile);
    EXPECT_EQ(EngineLastError, 0);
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
    const Case cases[] = {
        {"padded, cached", 0, 131072, 100000},
        {"padded, direct", kFileFlagNoBuffering, 131072, 100000},
        {"exact", kFileFlagNoBuffering, 131072, 131072},
        {"pre-sized, exact pointer", 0, 65536, 65536},
    };
    for (const auto& c : cases) {
        testsupport::TempDir dir;
        std::string path = dir.file("dest.bin");
        FileHandle h = CreateDestFile(path, c.flags, c.written);
        ASSERT_NE(h, kInvalidFile) << c.name;
        void* mem = platform::AllocPages(c.written, nullptr, false);
        std::memset(mem, 'z', static_cast<size_t>(c.written));
        ASSERT_EQ(platform::WriteFile(h, mem, c.written), c.written) << c.name;
        platform::FreePages(mem, c.written);

        EXPECT_TRUE(FinishFile(h, path, kWhen, c.size)) << c.name;
        EXPECT_EQ(LengthOf(path), c.size) << c.name;
        EXPECT_EQ(platform::GetLastWriteTime(path), kWhen) << c.name;
        EXPECT_EQ(testsupport::ReadBytes(path), std::string(static_cast<size_t>(c.size), 'z')) << c.name;
    }
}

TEST(FinishFile, ReportsSuccessEvenWhenTheFileIsGone) {
    testsupport::TempDir dir;
    std::string path = dir.file("dest.bin");
    FileHandle h = CreateDestFile(path, 0, 0);
    platform::WriteFile(h, "abc", 3);
    fs::remove(path);
    EXPECT_TRUE(FinishFile(h, path, kWhen, 2));
    EXPECT_FALSE(fs::exists(path)) << "nothing is created again";
}

TEST(OpenSourceFile, ReadsFromTheStart) {
    testsupport::TempDir dir;
    std::string path = dir.write("src.bin", "0123456789");
    for (uint32_t flags : {0u, kFileFlagNoBuffering | kFileAttributeNormal}) {
        FileHandle h = OpenSourceFile(path, flags);
        ASSERT_NE(h, kInvalidFile);
        EXPECT_EQ(SeekFile(h, SeekOrigin::FromCurrent, 0), 0);
        platform::CloseFile(h);
    }
    EXPECT_EQ(OpenSourceFile(dir.file("missing"), 0), kInvalidFile);
}

TEST(FlushFile, FlushesExistingFilesAndSkipsMissingOnes) {
    testsupport::TempDir dir;
    std::string path = dir.write("f", "data");
    FlushFile(path);
    EXPECT_EQ(testsupport::ReadBytes(path), "data");
    FlushFile(dir.file("missing"));
    EXPECT_FALSE(fs::exists(dir.file("missing")));
}

TEST(GetFileSize64, SizeOfAFileAndZeroForAnythingElse) {
    testsupport::TempDir dir;
    EXPECT_EQ(GetFileSize64(dir.write("f", std::string(131071, 'a'))), 131071);
    EXPECT_EQ(GetFileSize64(dir.file("missing")), 0);
    EXPECT_EQ(GetFileSize64(dir.str()), 0);
}

TEST(AllocBlock, PageAlignedMemoryAndTheTwoReasons) {
    std::string reason = "untouched";
    void* p = nullptr;
    ASSERT_TRUE(AllocBlock(p, 3 * 65536, reason));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % static_cast<uintptr_t>(platform::PageSize()), 0u);
    EXPECT_EQ(reason, "untouched");
    std::memset(p, 1, 3 * 65536);
    FreeBlock(p, 3 * 65536);
    FreeBlock(nullptr, 4096);

    p = reinterpret_cast<void*>(0x1000);
    EXPECT_FALSE(AllocBlock(p, 0, reason));
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(reason, "Pointer not assigned");

    // An address-space limit just above what the process uses makes the system refuse.
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_AS, &old), 0);
    long long vmKb = 0;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmSize:", 0) == 0)
            vmKb = std::stoll(line.substr(7));
    rlimit tight = old;
    tight.rlim_cur = static_cast<rlim_t>(vmKb * 1024 + (64 << 20));
    ASSERT_EQ(::setrlimit(RLIMIT_AS, &tight), 0);
    p = nullptr;
    bool ok = AllocBlock(p, 512 << 20, reason);
    ::setrlimit(RLIMIT_AS, &old);
    EXPECT_FALSE(ok);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(reason, "Could not reserve or commit memory");
    if (ok)
        FreeBlock(p, 512 << 20);
}
