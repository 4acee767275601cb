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
        const auto h = OpenSourceFile(path, flags);
        ASSERT_TRUE(h.ok());
        EXPECT_EQ(SeekFile(h.value(), SeekOrigin::FromCurrent, 0).value(), 0);
        EXPECT_TRUE(platform::CloseFile(h.value()).ok());
    }
    EXPECT_EQ(OpenSourceFile(dir.file("missing"), 0).code(), ENOENT);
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
    const auto block = AllocBlock(3 * 65536, false);
    ASSERT_TRUE(block.ok());
    void* p = block.value();
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % static_cast<uintptr_t>(platform::PageSize()), 0u);
    std::memset(p, 1, 3 * 65536);
    FreeBlock(p, 3 * 65536);
    FreeBlock(nullptr, 4096);

    const auto nothing = AllocBlock(0, false);
    ASSERT_FALSE(nothing.ok());
    EXPECT_EQ(nothing.error().Text, "Pointer not assigned");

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
    const auto refused = AllocBlock(512 << 20, false);
    ::setrlimit(RLIMIT_AS, &old);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().Text, "Could not reserve or commit memory");
    EXPECT_EQ(refused.code(), ENOMEM) << "the system's reason is kept beside the engine's text";
    if (refused.ok())
        FreeBlock(refused.value(), 512 << 20);
}
