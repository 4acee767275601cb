#pragma once

// Files for the copier tests: random content, a known last-write time, and checks that a
// destination is its source's exact copy.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>

#include "platform/Files.h"
#include "platform/RawFile.h"
#include "platform/TempFiles.h"
#include "support/TempDir.h"

namespace coptest {

inline std::string RandomBytes(int64_t n, uint32_t seed) {
    std::mt19937 gen(seed);
    std::string s(static_cast<size_t>(n), '\0');
    for (auto& c : s)
        c = static_cast<char>(gen());
    return s;
}

/// A last-write time with nanoseconds, so that a copier that drops them is caught. Windows keeps file
/// times in steps of 100 nanoseconds, so the value is one of those steps.
inline constexpr platform::FileTime kSourceTime{1500000000, 123456700};

inline void SetModTime(const std::string& path, platform::FileTime t = kSourceTime) {
    const auto h = platform::OpenForWriting(path);
    ASSERT_TRUE(h.ok()) << path;
    // A date the file system cannot hold is noticed by the caller when it reads the time back.
    (void)platform::SetLastWriteTime(h.value(), t);
    EXPECT_TRUE(platform::CloseFile(h.value()).ok()) << path;
}

inline platform::FileTime ModTime(const std::string& path) {
    return platform::GetLastWriteTime(path);
}

inline bool Exists(const std::string& path) {
    return platform::NameExists(path);
}

/// How many of our temporary files (a copy in flight, or its leftover) the folder holds.
inline int TempFilesIn(const std::string& dir) {
    int n = 0;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        n += platform::IsTempFileName(e.path().filename().string()) ? 1 : 0;
    return n;
}

/// The destination holds exactly the source's bytes and carries its last-write time.
inline void ExpectCopy(const std::string& source, const std::string& dest) {
    ASSERT_TRUE(Exists(dest)) << dest;
    EXPECT_TRUE(testsupport::ReadBytes(source) == testsupport::ReadBytes(dest))
        << dest << " differs from " << source;
    const platform::FileTime s = ModTime(source), d = ModTime(dest);
    EXPECT_EQ(s.Seconds, d.Seconds) << dest;
    EXPECT_EQ(s.Nanoseconds, d.Nanoseconds) << dest;
}

} // namespace coptest
