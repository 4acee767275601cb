// Names outside ASCII keep naming their files: a Cyrillic name given as UTF-8, and on Windows also as the
// ANSI code page's bytes, which is how calibration files written there name their images.

#include "platform/Files.h"
#include "platform/LineText.h"
#include "platform/RawFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#undef DeleteFile // the platform's DeleteFile, not the system's macro
#endif

namespace {

const std::string kFolderUtf8 = "\xD0\x9A\xD0\xB0\xD1\x80\xD1\x82\xD1\x8B"; // "Карты"
const std::string kNameUtf8 = "\xD0\x9B\xD0\xB8\xD1\x81\xD1\x82 1.jpg";     // "Лист 1.jpg"
const std::string kNameCp1251 = "\xCB\xE8\xF1\xF2 1.jpg";                   // the same in code page 1251

std::filesystem::path FromUtf8(const std::string& s) {
    return std::filesystem::path(std::u8string(s.begin(), s.end()));
}

class NonAsciiNames : public ::testing::Test {
protected:
    void SetUp() override {
        // Made without the platform layer, so that its conversions are not tested against themselves.
        const auto dir = tmp_.path() / FromUtf8(kFolderUtf8);
        std::filesystem::create_directories(dir);
        std::ofstream(dir / FromUtf8(kNameUtf8), std::ios::binary) << "image bytes";
        folder_ = platform::JoinPath(tmp_.str(), kFolderUtf8);
    }

    testsupport::TempDir tmp_;
    std::string folder_;
};

TEST_F(NonAsciiNames, Utf8NamesFindTheirFilesAndListingsGiveThemBack) {
    const std::string file = platform::JoinPath(folder_, kNameUtf8);
    EXPECT_TRUE(platform::IsDirectory(folder_));
    EXPECT_TRUE(platform::IsRegularFile(file));
    EXPECT_EQ(platform::RegularFileSize(file), 11);
    std::string bytes;
    ASSERT_TRUE(platform::ReadWholeFile(file, bytes).ok());
    EXPECT_EQ(bytes, "image bytes");

    std::vector<platform::DirEntry> entries;
    ASSERT_TRUE(platform::ListDirectory(folder_, entries).ok());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Name, kNameUtf8);

    // A copy under another Cyrillic name, written and read back through the platform alone.
    const std::string copy = platform::JoinPath(folder_, kNameUtf8 + ".copy");
    ASSERT_TRUE(platform::WriteFileAtomic(copy, bytes).ok());
    EXPECT_TRUE(std::filesystem::is_regular_file(FromUtf8(copy)));
}

TEST_F(NonAsciiNames, AnsiCodePageNamesFindTheSameFileOnWindows) {
#ifdef _WIN32
    if (::GetACP() != 1251)
        GTEST_SKIP() << "the system's ANSI code page is " << ::GetACP() << ", not 1251";
    // A folder found by a listing (UTF-8) joined with an image name read from a calibration file (1251).
    const std::string mixed = platform::JoinPath(folder_, kNameCp1251);
    EXPECT_TRUE(platform::IsRegularFile(mixed));
    EXPECT_TRUE(platform::SameFile(mixed, platform::JoinPath(folder_, kNameUtf8)));
    std::string bytes;
    ASSERT_TRUE(platform::ReadWholeFile(mixed, bytes).ok());
    EXPECT_EQ(bytes, "image bytes");
    // The name handed back is the UTF-8 one, whichever bytes named the file.
    EXPECT_EQ(platform::PathName(platform::ResolvedPath(mixed)), kNameUtf8);
#else
    // Here a name is its bytes: the 1251 spelling is another name, which names no file.
    EXPECT_FALSE(platform::PathExists(platform::JoinPath(folder_, kNameCp1251)));
#endif
}

TEST_F(NonAsciiNames, PathsLongerThanTheOldWindowsLimitWork) {
    // 300 characters and more: beyond MAX_PATH (260), which Windows programs once could not pass.
    std::string dir = folder_;
    for (int i = 0; i < 6; ++i)
        dir = platform::JoinPath(dir, std::string(50, static_cast<char>('a' + i)));
    ASSERT_GT(dir.size(), 300u);
    ASSERT_TRUE(platform::MakeDirs(dir).ok());
    const std::string file = platform::JoinPath(dir, kNameUtf8);
    ASSERT_TRUE(platform::WriteFileAtomic(file, "deep").ok());
    std::string bytes;
    ASSERT_TRUE(platform::ReadWholeFile(file, bytes).ok());
    EXPECT_EQ(bytes, "deep");
    std::vector<platform::DirEntry> entries;
    ASSERT_TRUE(platform::ListDirectory(dir, entries).ok());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Name, kNameUtf8);
    // A folder given with a trailing separator is the folder.
    EXPECT_EQ(platform::AbsolutePath(dir + platform::PathSeparator), platform::AbsolutePath(dir));
    EXPECT_TRUE(platform::DeleteFile(file).ok());
    EXPECT_TRUE(platform::RemoveEmptyDir(dir).ok());
    EXPECT_FALSE(platform::PathExists(dir));
}

TEST_F(NonAsciiNames, PathsForAnImageLineTakeTheEncodingOfTheMapsTexts) {
    EXPECT_EQ(platform::EncodingOfTexts("mer\r\nmer.jpg"), platform::TTextEncoding::CodePage);
    EXPECT_EQ(platform::EncodingOfTexts("\xD0\x9A\xD0\xB0\r\n"), platform::TTextEncoding::Utf8);
    EXPECT_EQ(platform::EncodingOfTexts("\xD0\x9A \xCA"), platform::TTextEncoding::CodePage);
    // A folder found by a listing (UTF-8) joined with a name from a map file in code page 1251.
    const std::string mixed = platform::JoinPath(folder_, kNameCp1251);
    const auto asUtf8 =
        platform::PathInEncoding(platform::JoinPath(folder_, kNameUtf8), platform::TTextEncoding::Utf8);
    ASSERT_TRUE(asUtf8.ok());
#ifdef _WIN32
    EXPECT_EQ(asUtf8.value(), platform::JoinPath(folder_, kNameUtf8));
    const auto asCodePage = platform::PathInEncoding(mixed, platform::TTextEncoding::CodePage);
    if (::GetACP() == 1251) {
        // The name read from the map in 1251 is the same name in a UTF-8 map's line.
        EXPECT_EQ(platform::PathInEncoding(mixed, platform::TTextEncoding::Utf8).value(), asUtf8.value());
        // One encoding in the whole line: the folder too is in 1251.
        ASSERT_TRUE(asCodePage.ok());
        EXPECT_EQ(asCodePage.value(),
                  platform::JoinPath(tmp_.str(), "\xCA\xE0\xF0\xF2\xFB") + "\\" + kNameCp1251);
    } else {
        // Code page 1252 has no Cyrillic: refused, never half converted.
        EXPECT_FALSE(asCodePage.ok());
        EXPECT_EQ(asCodePage.code(), EILSEQ);
    }
#else
    // Here names are the bytes on the disk: the path is written as it is.
    EXPECT_EQ(asUtf8.value(), platform::JoinPath(folder_, kNameUtf8));
    EXPECT_EQ(platform::PathInEncoding(mixed, platform::TTextEncoding::CodePage).value(), mixed);
#endif
}

} // namespace
