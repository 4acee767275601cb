#include "operations/FunctionalCopy.h"

#include "MapRowsFixture.h"
#include "RecordingHost.h"
#include "platform/Files.h"
#include "support/ResultValue.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace testsupport;
using velmora::TListUpdate;
using velmora::TMapRows;
namespace fs = std::filesystem;

using Log = std::vector<std::string>;

// Rows with the given map folders, all marked, and an unmarked row elsewhere that changes nothing.
TMapRows MarkedRowsIn(const std::vector<std::string>& dirs) {
    TMapRows rows;
    for (const auto& d : dirs) {
        rows.push_back(std::make_unique<velmora::TMapRow>());
        rows.back()->Texts[mapfiles::colMapPath] = d;
        rows.back()->Checked = true;
    }
    rows.push_back(std::make_unique<velmora::TMapRow>());
    rows.back()->Texts[mapfiles::colMapPath] = "/elsewhere";
    return rows;
}

// The target below "/out" for the part below, given with "/" between names; "" for "/out" itself.
std::string Below(const std::string& part) {
    return part.empty() ? "/out" : platform::JoinPath("/out", platform::NativeSeparators(part));
}

TEST(CopyLayout, KeepsTheFoldersBelowTheirCommonDirectory) {
    struct Case {
        const char* name;
        std::vector<std::string> dirs;
        std::vector<std::string> below;
    } cases[] = {
        {"siblings", {"/c/maps/north", "/c/maps/south"}, {"north", "south"}},
        {"folder and its subfolder", {"/c/maps", "/c/maps/sub"}, {"maps", "maps/sub"}},
        {"only the root in common", {"/x", "/y/z"}, {"x", "y/z"}},
        {"a common start that is no folder", {"/c/ab/x", "/c/abc"}, {"ab/x", "abc"}},
        {"one folder", {"/c/maps", "/c/maps"}, {"", ""}},
        // Two folders where letter case tells names apart, each keeping its own below the chosen one.
        {"one name in two letter cases",
         {"/c/Maps", "/c/maps"},
         platform::FileNamesHeedCase ? std::vector<std::string>{"Maps", "maps"}
                                     : std::vector<std::string>{"", ""}},
        {"drive letters", {"C:/x", "E:/y"}, {"C_/x", "E_/y"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TMapRows rows = MarkedRowsIn(c.dirs);
        velmora::TCopyLayout layout(rows);
        for (size_t i = 0; i < c.dirs.size(); ++i)
            EXPECT_EQ(layout.TargetDir("/out", c.dirs[i]), Below(c.below[i]));
    }
}

// Windows users mix the separators ("C:\maps/sub"); there both separate names, and a folder is found
// below the common directory however it was spelled. Elsewhere "\" is a character of a name.
TEST(CopyLayout, TakesEitherSeparatorWhereTheSystemDoes) {
    struct Case {
        const char* name;
        std::vector<std::string> dirs;
        std::vector<std::string> onWindows;
        std::vector<std::string> elsewhere;
    } cases[] = {
        {"siblings, one with a slash",
         {"C:\\maps/north", "C:\\maps\\south"},
         {"north", "south"},
         {"C_\\maps/north", "C_\\maps\\south"}},
        {"siblings, each with its own separator",
         {"C:/maps/north", "C:\\maps\\south"},
         {"north", "south"},
         {"C_/maps/north", "C_\\maps\\south"}},
        {"folder and its subfolder",
         {"C:\\maps", "C:\\maps/sub"},
         {"maps", "maps/sub"},
         {"C_\\maps", "C_\\maps/sub"}},
        {"one folder spelled with either", {"C:\\maps", "C:/maps"}, {"", ""}, {"C_\\maps", "C_/maps"}},
        {"a rooted path with a backslash", {"/a/b\\c", "/a/b/d"}, {"c", "d"}, {"b\\c", "b/d"}},
        {"only the root in common", {"/x", "\\y/z"}, {"x", "y/z"}, {"x", "\\y/z"}},
    };
    constexpr bool backslashSeparates = platform::PathSeparators.find('\\') != std::string_view::npos;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TMapRows rows = MarkedRowsIn(c.dirs);
        velmora::TCopyLayout layout(rows);
        const auto& expected = backslashSeparates ? c.onWindows : c.elsewhere;
        for (size_t i = 0; i < c.dirs.size(); ++i)
            EXPECT_EQ(layout.TargetDir("/out", c.dirs[i]), Below(expected[i])) << c.dirs[i];
    }
}

// Three maps in two folders below src: one whose image lies next to it while its image line names a
// missing place, one whose image was found at its stated path in a third folder, and one unmarked.
class FunctionalCopyTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir.write("imgs/far.jpg", "far image");
        dir.write("src/north/near.jpg", "near image");
        nearMap = WriteMap(dir, "src/north/near.map", "Near", "D:\\old\\near.jpg");
        farMap = WriteMap(dir, "src/south/far.map", "Far", dir.file("imgs/far.jpg"));
        otherMap = WriteMap(dir, "src/south/other.map", "Other", dir.file("imgs/far.jpg"));
        AddRow(rows, nearMap);
        AddRow(rows, otherMap, false);
        AddRow(rows, farMap);
        for (const auto& f : {nearMap, farMap, otherMap})
            sources[f] = ReadBytes(f);
        out = dir.file("out");
        fs::create_directories(out);
    }
    void ExpectSourcesUnchanged() {
        for (const auto& [path, bytes] : sources)
            EXPECT_EQ(ReadBytes(path), bytes) << path;
    }
    // The source file with its image line replaced, written the way copies are.
    std::string CopyOf(const std::string& source, const std::string& imageLine) {
        auto lines = TextLines(sources[source]);
        lines[2] = imageLine;
        return CrLfText(lines);
    }

    TempDir dir;
    TMapRows rows;
    RecordingHost host;
    std::string nearMap, farMap, otherMap, out;
    std::map<std::string, std::string> sources;
    velmora::TDirList dirsInUse;
};

TEST_F(FunctionalCopyTest, StayWritesWorkingCopiesInTheFolderLayoutAndRereadsTheRows) {
    dir.write("out/south/far.map", "an old copy");
    host.Folders.push_back(out);
    std::string currentDir;

    EXPECT_EQ(Ok(velmora::CopyAndStay(rows, currentDir, host)), TListUpdate::RowsReread);

    EXPECT_EQ(ReadBytes(out + "/north/near.map"), CopyOf(nearMap, dir.file("src/north/near.jpg")));
    EXPECT_EQ(ReadBytes(out + "/south/far.map"), CopyOf(farMap, dir.file("imgs/far.jpg")));
    EXPECT_FALSE(fs::exists(out + "/south/other.map"));
    ExpectSourcesUnchanged();
    EXPECT_EQ(host.Lines, (Log{out + "/north/near.map - ok", out + "/south/far.map - ok", "Maps proceeded: 2",
                               "Files rewriten: 1"}));
    EXPECT_EQ(host.FolderCaptions, Log{"Where to place copies of map files"});
    EXPECT_EQ(currentDir, out);
    // The rows show the source files again, not the copies' image lines.
    EXPECT_EQ(rows[0]->Texts[mapfiles::colImagePath], "D:\\old");
}

TEST_F(FunctionalCopyTest, FlatStayPutsEveryCopyIntoTheChosenFolder) {
    host.Folders.push_back(out);
    std::string currentDir = dir.file("src");
    EXPECT_EQ(Ok(velmora::FlatCopyAndStay(rows, currentDir, host)), TListUpdate::RowsReread);
    EXPECT_EQ(ReadBytes(out + "/near.map"), CopyOf(nearMap, dir.file("src/north/near.jpg")));
    EXPECT_EQ(ReadBytes(out + "/far.map"), CopyOf(farMap, dir.file("imgs/far.jpg")));
    EXPECT_EQ(host.Lines,
              (Log{out + "/near.map - ok", out + "/far.map - ok", "Maps proceeded: 2", "Files rewriten: 0"}));
    ExpectSourcesUnchanged();
}

TEST_F(FunctionalCopyTest, GoEndingsListTheChosenFolder) {
    dir.write("out/deep/x.jpg", "x");
    auto already = WriteMap(dir, "out/deep/already.map", "Already", "x.jpg");
    host.Folders.push_back(out);
    std::string currentDir;
    EXPECT_EQ(Ok(velmora::CopyAndGo(rows, dirsInUse, currentDir, host)), TListUpdate::ListReplaced);
    // The whole tree of the chosen folder, not only the new copies.
    std::set<std::string> listed;
    for (const auto& row : rows)
        listed.insert(row->Data.MapFileName);
    EXPECT_EQ(listed, (std::set<std::string>{already, out + "/north/near.map", out + "/south/far.map"}));
    for (const auto& row : rows)
        EXPECT_TRUE(row->Data.Correct) << row->Data.MapFileName;

    host.Lines.clear();
    host.Folders.push_back(dir.file("flat"));
    fs::create_directories(dir.file("flat"));
    EXPECT_EQ(Ok(velmora::FlatCopyAndGo(rows, dirsInUse, currentDir, host)), TListUpdate::ListReplaced);
    EXPECT_EQ(rows.size(), 3u);
    EXPECT_EQ(host.Lines.back(), "Directories with maps: 1");
    EXPECT_EQ(host.Lines.size(), 6u); // three copies, two counts, the folder count
}

TEST_F(FunctionalCopyTest, RefusalsAndCancelsWriteNothing) {
    struct Case {
        const char* name;
        std::function<void(TMapRows&)> prepare;
        std::function<TListUpdate(TMapRows&, std::string&)> command;
        bool folderOffered; // a folder answer is ready; otherwise the dialog is cancelled
        Log log;
        bool dialogShown;
    };
    auto stay = [&](TMapRows& r, std::string& cd) { return Ok(velmora::CopyAndStay(r, cd, host)); };
    auto flatStay = [&](TMapRows& r, std::string& cd) { return Ok(velmora::FlatCopyAndStay(r, cd, host)); };
    auto markNone = [](TMapRows& r) {
        for (auto& row : r)
            row->Checked = false;
    };
    auto markIncorrect = [](TMapRows& r) { r[1]->Data.Correct = false, r[1]->Checked = true; };
    auto sameName = [](TMapRows& r) { r[2]->Texts[mapfiles::colMapFile] = "NEAR.MAP"; };
    Case cases[] = {
        {"a marked map that is not correct",
         markIncorrect,
         stay,
         true,
         {"Some of marked maps are not correct. Stopped.",
          otherMap + " - not correct: its image is not found"},
         false},
        {"flat, not correct",
         markIncorrect,
         flatStay,
         true,
         {"Some of marked maps are not correct. Stopped.",
          otherMap + " - not correct: its image is not found"},
         false},
        {"flat, same map file name",
         sameName,
         flatStay,
         true,
         {"Map file names are not unique. Stopped.", farMap + " - another marked map has the same file name"},
         false},
        {"nothing marked", markNone, stay, true, {"No maps marked."}, false},
        {"functional copy cancelled",
         [](TMapRows&) {},
         stay,
         false,
         {"Maps proceeded: 0", "Files rewriten: 0"},
         true},
        {"flat copy cancelled", [](TMapRows&) {}, flatStay, false, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TMapRows fresh;
        AddRow(fresh, nearMap);
        AddRow(fresh, otherMap, false);
        AddRow(fresh, farMap);
        c.prepare(fresh);
        host = RecordingHost();
        if (c.folderOffered)
            host.Folders.push_back(out);
        std::string currentDir = "/no/such/dir";
        c.command(fresh, currentDir);
        EXPECT_EQ(host.Lines, c.log);
        EXPECT_EQ(host.FolderCaptions.size(), c.dialogShown ? 1u : 0u);
        EXPECT_EQ(currentDir, "/no/such/dir");
        EXPECT_TRUE(fs::is_empty(out));
        ExpectSourcesUnchanged();
    }
    TMapRows empty;
    host = RecordingHost();
    std::string currentDir;
    EXPECT_EQ(Ok(velmora::CopyAndGo(empty, dirsInUse, currentDir, host)), TListUpdate::None);
    EXPECT_TRUE(host.Lines.empty());
}

TEST_F(FunctionalCopyTest, CopiesThatWouldBeOneFileOnACaseBlindDiskAreRefusedBeforeAnyIsWritten) {
    // Two maps of one folder whose file names differ in the case of Cyrillic letters ("карта.map" and
    // "Карта.map"): their copies would be one file on a Windows disk, a FAT card or a share. (A flat copy
    // refuses them before its dialog, as map file names that are not unique.)
    const std::string lower = "\xD0\xBA\xD0\xB0\xD1\x80\xD1\x82\xD0\xB0.map";
    const std::string upper = "\xD0\x9A\xD0\xB0\xD1\x80\xD1\x82\xD0\xB0.map";
    rows[0]->Checked = false; // near, the only map of north
    rows[1]->Checked = true;  // other and far, both in south
    rows[1]->Texts[mapfiles::colMapFile] = lower;
    rows[2]->Texts[mapfiles::colMapFile] = upper;
    host.Folders.push_back(out);
    std::string currentDir;
    Ok(velmora::CopyAndStay(rows, currentDir, host));
    ASSERT_EQ(host.Lines.size(), 2u);
    EXPECT_EQ(host.Lines[0], "Two marked maps would be copied to one file. Stopped.");
    EXPECT_EQ(host.Lines[1], farMap + " - its copy " + platform::JoinPath(out, upper) + " and the copy of " +
                                 otherMap + ", " + platform::JoinPath(out, lower) + ", would be one file");
    EXPECT_TRUE(fs::is_empty(out));
    ExpectSourcesUnchanged();
}

TEST_F(FunctionalCopyTest, GoAfterACancelledDialogReloadsTheFormerFolder) {
    std::string currentDir = dir.file("src");
    EXPECT_EQ(Ok(velmora::CopyAndGo(rows, dirsInUse, currentDir, host)), TListUpdate::ListReplaced);
    EXPECT_EQ(rows.size(), 3u); // the tree of src, every row read again
    EXPECT_EQ(currentDir, dir.file("src"));
    ExpectSourcesUnchanged();
}

TEST_F(FunctionalCopyTest, AFolderThatCannotBeMadeSkipsItsMapsOnly) {
    dir.write("out/north", "a file where the folder should be");
    host.Folders.push_back(out);
    std::string currentDir;
    Ok(velmora::CopyAndStay(rows, currentDir, host));
    EXPECT_EQ(host.Lines, (Log{out + "/north/near.map - could not create directory",
                               out + "/south/far.map - ok", "Maps proceeded: 1", "Files rewriten: 0"}));
}

} // namespace
