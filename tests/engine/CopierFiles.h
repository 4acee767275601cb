#pragma once

// Files for the copier tests: random content, a known last-write time, and checks that a
// destination is its source's exact copy.

#include <gtest/gtest.h>

#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <string>
#include <sys/stat.h>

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

/// A last-write time with nanoseconds, so that a copier that drops them is caught.
inline constexpr timespec kSourceTime{1500000000, 123456789};

inline void SetModTime(const std::string& path, timespec t = kSourceTime) {
    const timespec times[2] = {{0, UTIME_OMIT}, t};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

inline timespec ModTime(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mtim;
}

inline bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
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
    const timespec s = ModTime(source), d = ModTime(dest);
    EXPECT_EQ(s.tv_sec, d.tv_sec) << dest;
    EXPECT_EQ(s.tv_nsec, d.tv_nsec) << dest;
}

} // namespace coptest
