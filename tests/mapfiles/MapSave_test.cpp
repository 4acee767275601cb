#include "mapfiles/MapItem.h"
#include "mapfiles/MapSave.h"
#include "mapfiles/Utils.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;
using testsupport::ReadBytes;
using testsupport::TempDir;

namespace {

/// The file as saving must give it back: every line end CR LF, and one after the last line.
/// Written apart from the reader so that a fault shared by both shows.
std::string WithCrLf(std::string bytes) {
    bytes = bytes.substr(0, bytes.find('\0'));
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        char c = bytes[i];
        if (c == '\r' || c == '\n') {
            out += "\r\n";
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
        } else {
            out += c;
        }
    }
    if (!out.empty() && !out.ends_with("\r\n"))
        out += "\r\n";
    return out;
}

} // namespace

TEST(SaveMapLines, EveryLineEndsInCrLf) {
    TempDir tmp;
    struct Case {
        const char* name;
        mapfiles::TLines lines;
        std::string bytes;
    } cases[] = {
        {"lines", {"a", "", "\xff b"}, "a\r\n\r\n\xff b\r\n"},
        {"one empty line", {""}, "\r\n"},
        {"nothing", {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = tmp.file("out.map");
        ASSERT_TRUE(mapfiles::SaveMapLines(c.lines, path).ok());
        EXPECT_EQ(ReadBytes(path), c.bytes);
        EXPECT_EQ(mapfiles::SplitLines(ReadBytes(path)), c.lines);
    }
}

TEST(SaveMapLines, FailureNamesThePathAndKeepsTheOldFile) {
    TempDir tmp;
    std::string path = tmp.file("missing/dir/a.map");
    const auto saved = mapfiles::SaveMapLines({"a"}, path);
    ASSERT_FALSE(saved.ok()) << "no error";
    EXPECT_EQ(saved.error().Path, path);
    EXPECT_EQ(saved.code(), ENOENT);
    EXPECT_EQ(saved.error().Text.rfind("cannot be written: ", 0), 0u) << saved.error().Text;

    // A folder that cannot take the temporary file: the map stays as it was.
    if (::geteuid() != 0) {
        std::string kept = tmp.write("ro/a.map", "old\r\n");
        fs::permissions(tmp.file("ro"), fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_FALSE(mapfiles::SaveMapLines({"new"}, kept).ok());
        fs::permissions(tmp.file("ro"), fs::perms::owner_all);
        EXPECT_EQ(ReadBytes(kept), "old\r\n");
    }
}

TEST(SaveMapLines, EveryFixtureRoundTripsByteForByte) {
    TempDir tmp;
    std::string root = tmp.copyIn(VELMORA_FIXTURES_DIR "/maps", "maps");
    int files = 0;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (!e.is_regular_file() || e.path().extension() != ".map")
            continue;
        SCOPED_TRACE(e.path().string());
        ++files;
        std::string original = ReadBytes(e.path().string());
        mapfiles::TItemData item;
        item.MapFileName = e.path().string();
        mapfiles::TMapTexts texts;
        // Files that give no row still hold their lines; saving them must not change a byte.
        (void)mapfiles::LoadMapItem(item, texts);
        EXPECT_EQ(item.Lines, mapfiles::SplitLines(original));
        ASSERT_TRUE(mapfiles::SaveMapLines(item.Lines, item.MapFileName).ok());
        EXPECT_EQ(ReadBytes(item.MapFileName), WithCrLf(original));
    }
    EXPECT_GT(files, 0);
}
