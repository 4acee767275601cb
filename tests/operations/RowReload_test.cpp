#include "operations/RowReload.h"

#include "operations/MapBytes.h"

#include <gtest/gtest.h>

#include <filesystem>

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

} // namespace
