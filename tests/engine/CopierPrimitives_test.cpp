#include "engine/copiers/BlockMemory.h"
#include "engine/copiers/DestinationFiles.h"
#include "engine/copiers/SourceFiles.h"
#include "engine/tasks/CopyTask.h"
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
    ASSERT_TRUE(AllocBlock(p, 3 * 65536, false, reason));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % static_cast<uintptr_t>(platform::PageSize()), 0u);
    EXPECT_EQ(reason, "untouched");
    std::memset(p, 1, 3 * 65536);
    FreeBlock(p, 3 * 65536);
    FreeBlock(nullptr, 4096);

    p = reinterpret_cast<void*>(0x1000);
    EXPECT_FALSE(AllocBlock(p, 0, false, reason));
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
    bool ok = AllocBlock(p, 512 << 20, false, reason);
    ::setrlimit(RLIMIT_AS, &old);
    EXPECT_FALSE(ok);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(reason, "Could not reserve or commit memory");
    if (ok)
        FreeBlock(p, 512 << 20);
}
