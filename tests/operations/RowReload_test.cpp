#include "operations/RowReload.h"

#include "mapfiles/Utils.h"
#include "operations/FieldEdits.h"
#include "operations/MapBytes.h"
#include "operations/MapRowsFixture.h"
#include "operations/PlainCopies.h"
#include "operations/RecordingHost.h"
#include "platform/FileSave.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace testsupport;

namespace {

struct ReloadCase {
    const char* name;
    bool imageThere;
    std::map<int, std::string> edits; // lines changed in the fixture before the reload
    bool removeFile;
    bool fails;
    bool checkedAfter;
    std::string foundAfter, nearAfter; // texts 5 and 6
    friend void PrintTo(const ReloadCase& c, std::ostream* os) { *os << c.name; }
};

class ReloadRow : public testing::TestWithParam<ReloadCase> {};

// The row starts as the user left it: marked, with texts of an earlier read. A read marks exactly the maps
// whose image is found; a row that fails is unmarked even when its image was found before the fault, and
// keeps the image texts as far as the reader got.
TEST_P(ReloadRow, MarksTheCorrectMapsAndNeverOneThatFailed) {
    const auto& c = GetParam();
    TempDir dir;
    if (c.imageThere)
        dir.write("maps/ace.jpg", "jpg");
    auto path = dir.write("maps/ace.map", ReplaceLines(FixtureBytes("gt-ozi/ace.map"), c.edits));
    if (c.removeFile)
        std::filesystem::remove(path);
    velmora::TMapRow row;
    row.Data.MapFileName = path;
    row.Checked = true;
    row.Texts[mapfiles::colImageFound] = "old";
    row.Texts[mapfiles::colImageNear] = "old";

    const platform::Result<void> read = velmora::ReloadRow(row);
    EXPECT_EQ(read.ok(), !c.fails);
    EXPECT_EQ(row.LoadError.empty(), !c.fails) << "a failed row is flagged with the reason";
    EXPECT_EQ(row.Checked, c.checkedAfter);
    EXPECT_EQ(row.Texts[mapfiles::colImageFound], c.foundAfter);
    EXPECT_EQ(row.Texts[mapfiles::colImageNear], c.nearAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReloadRow,
    testing::Values(ReloadCase{"ImageFound", true, {}, false, false, true, "", "yes"},
                    ReloadCase{"ImageMissing", false, {}, false, false, false, "", "no"},
                    ReloadCase{"ImageFoundDatumEmpty", true, {{4, ""}}, false, true, false, "", "yes"},
                    ReloadCase{"ImageMissingDatumEmpty", false, {{4, ""}}, false, true, false, "", "no"},
                    ReloadCase{"FileGone", false, {}, true, true, false, "old", "old"}),
    [](const auto& info) { return std::string(info.param.name); });

// A row of the list holds the map's facts, not its lines. A command reads the lines again, and only from the
// file the row was read from: one changed, replaced or removed since is refused, as its save would be.
TEST(RowLines, AreReadAgainOnlyFromTheFileTheRowWasReadFrom) {
    struct Case {
        const char* name;
        std::function<void(TempDir&, const std::string&)> meanwhile;
        int code; // of the refusal; -1 for lines read
    } cases[] = {
        {"unchanged", [](TempDir&, const std::string&) {}, -1},
        {"a line added",
         [](TempDir& d, const std::string& p) { d.write("maps/1.map", ReadBytes(p) + "X\r\n"); },
         platform::FileChangedError},
        {"replaced by the same bytes",
         [](TempDir& d, const std::string& p) {
             // Written beside it first, so that it cannot take the old file's inode.
             std::filesystem::rename(d.write("maps/2.map", ReadBytes(p)), p);
         },
         platform::FileChangedError},
        {"removed", [](TempDir&, const std::string& p) { std::filesystem::remove(p); }, ENOENT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = WriteMap(dir, "maps/1.map", "one", "1.jpg");
        const std::string bytes = ReadBytes(path);
        velmora::TMapRows rows;
        velmora::TMapRow& row = AddRow(rows, path);
        EXPECT_TRUE(row.Data.Lines.empty()) << "the list holds no lines";
        EXPECT_EQ(row.Texts[mapfiles::colMapName], "one");
        c.meanwhile(dir, path);
        {
            const velmora::TRowLines lines(row);
            ASSERT_EQ(lines.Read().ok(), c.code < 0);
            if (c.code >= 0) {
                EXPECT_EQ(lines.Read().code(), c.code) << lines.error().Text;
                EXPECT_TRUE(row.Data.Lines.empty());
                continue;
            }
            EXPECT_EQ(row.Data.Lines, mapfiles::SplitLines(bytes));
            {
                const velmora::TRowLines again(row); // a use within a use keeps them
                EXPECT_TRUE(again);
            }
            EXPECT_FALSE(row.Data.Lines.empty());
        }
        EXPECT_TRUE(row.Data.Lines.empty()) << "dropped once the command is done with them";
    }
}

// The commands on a map file changed after the list was read: an edit is made again on what the file holds
// now, never on the lines read before; a copy is refused rather than made of lines the file no longer holds.
TEST(RowLines, CommandsOnAFileChangedSinceTheListWasRead) {
    struct Case {
        const char* name;
        std::function<platform::Result<void>(velmora::TMapRows&, RecordingHost&)> run;
        bool ok;
        std::function<void(const std::string& after)> check;
    } cases[] = {
        {"edit",
         [](velmora::TMapRows& rows, RecordingHost& host) { return velmora::IncludeInMovingMap(rows, host); },
         true,
         [](const std::string& after) {
             EXPECT_NE(after.find("MM0,Yes"), std::string::npos);
             EXPECT_TRUE(after.ends_with("outside\r\n")) << "the other program's change is kept";
         }},
        {"copy",
         [](velmora::TMapRows& rows, RecordingHost& host) {
             std::string currentDir;
             return velmora::JustCopy(rows, currentDir, host);
         },
         false, [](const std::string&) {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("maps/1.jpg", "jpg");
        const std::string path = WriteMap(dir, "maps/1.map", "one", "1.jpg");
        velmora::TMapRows rows;
        AddRow(rows, path);
        std::string changed = ReadBytes(path);
        changed.replace(changed.find("MM0,Yes"), 7, "MM0,No");
        dir.write("maps/1.map", changed + "outside\r\n");
        RecordingHost host;
        host.Answer = true;
        host.Folders.push_back(dir.file("out"));
        std::filesystem::create_directories(dir.file("out"));
        const platform::Result<void> run = c.run(rows, host);
        EXPECT_EQ(run.ok(), c.ok) << (run ? "" : run.error().Text);
        if (!c.ok) {
            EXPECT_EQ(run.code(), platform::FileChangedError);
            EXPECT_TRUE(std::filesystem::is_empty(dir.file("out")));
        }
        c.check(ReadBytes(path));
    }
}

} // namespace
