/*
 * Checks the commands that set marks on the list, remove marked rows and print the program's
 * details, using rows built in memory with no map files behind them. Each mark command is a
 * MarkCase that goes through the same three tests: on the sample rows, on the sample with two rows
 * flagged as failed, and on an empty list. RemoveMarked also needs a directory list, which it
 * brings up to date from the rows that stay. Expected marks are given by row position, so the
 * order of Sample, Selection and each result must agree.
 */
#include "operations/MarkCommands.h"
#include "platform/ProgramInfo.h"

#include "operations/MapListLoad.h"
#include "operations/RecordingHost.h"

#include <gtest/gtest.h>

#include <functional>

using testsupport::RecordingHost;
using velmora::TMapRows;
using velmora::TRowFlags;

namespace {

// The pointers refer to string literals, which outlive every row built from them.
struct RowSpec {
    const char* mapDir;
    const char* imageDir;
    bool correct;
    bool marked;
};

// Rows as the Mark commands see them: only texts 0 and 4, Correct and the mark matter.
const std::vector<RowSpec> Sample = {
    {"/maps/a", "/maps/a", true, true},   // image beside the map, marked
    {"/maps/b", "/MAPS/B", true, false},  // same directory in another letter case
    {"/maps/c", "", false, true},         // no image directory
    {"/maps/d", "/images", false, false}, // image elsewhere, not found
};
// One flag per row of Sample. Row 1 is unmarked and row 2 marked, while the marked row 0 is not
// selected, so adding the selection to the marks and replacing the marks with it give different
// results.
const TRowFlags Selection = {false, true, true, false};

// Rows are added with false so that each spec gets its own row, in the order of the specs, even
// where paths are equal.
TMapRows MakeRows(const std::vector<RowSpec>& specs) {
    TMapRows rows;
    for (const auto& s : specs) {
        auto& row = velmora::AddMapItem(rows, std::string(s.mapDir) + "/x.map", false);
        row.Texts[0] = s.mapDir;
        row.Texts[4] = s.imageDir;
        row.Data.Correct = s.correct;
        row.Checked = s.marked;
    }
    return rows;
}

std::vector<bool> Marks(const TMapRows& rows) {
    std::vector<bool> marks;
    for (const auto& r : rows)
        marks.push_back(r->Checked);
    return marks;
}

// All commands are run through one signature; those that need no selection ignore that argument.
// The expected marks hold for Sample together with Selection.
struct MarkCase {
    const char* name;
    std::function<void(TMapRows&, const TRowFlags&, RecordingHost&)> run;
    std::vector<bool> marks;
};

class MarkCommand : public testing::TestWithParam<MarkCase> {};

// The logged number is that of all marked rows after the command, not of those it changed:
// Selected turns on only row 1 but logs 3.
TEST_P(MarkCommand, SetsTheMarksAndLogsTheirNumber) {
    auto rows = MakeRows(Sample);
    RecordingHost host;
    GetParam().run(rows, Selection, host);
    EXPECT_EQ(Marks(rows), GetParam().marks);
    const auto marked = std::count(GetParam().marks.begin(), GetParam().marks.end(), true);
    EXPECT_EQ(host.Lines, std::vector<std::string>{"Maps marked: " + std::to_string(marked)});
}

// Rows 0 and 1 are correct and their image lies in the map's folder: every command but None would mark
// one of them at least. Flagged as failed to load, neither is marked; the other rows are marked as ever.
TEST_P(MarkCommand, LeavesRowsThatFailedToLoadUnmarked) {
    auto rows = MakeRows(Sample);
    rows[0]->LoadError = rows[1]->LoadError = "no \"IWH\" line with a value";
    RecordingHost host;
    GetParam().run(rows, Selection, host);
    // The case's own result with the two failed rows forced off. Invert, for example, goes from
    // false, true, false, true to false, false, false, true and logs 1.
    std::vector<bool> expected = GetParam().marks;
    expected[0] = expected[1] = false;
    EXPECT_EQ(Marks(rows), expected);
    const auto marked = std::count(expected.begin(), expected.end(), true);
    EXPECT_EQ(host.Lines, std::vector<std::string>{"Maps marked: " + std::to_string(marked)});
}

// Not even the line with the number of marks is logged. The empty selection matches the empty list
// in length.
TEST_P(MarkCommand, DoesNothingOnAnEmptyList) {
    TMapRows rows;
    RecordingHost host;
    GetParam().run(rows, {}, host);
    EXPECT_TRUE(host.Lines.empty());
}

// Selected joins the marks true, false, true, false with the selection false, true, true, false
// and gives true, true, true, false; SelectedOnly gives the selection itself. An empty selection
// is allowed on a filled list and leaves the marks alone. MapPathIsImagePath takes row 1 because
// letter case is ignored, but not row 2, whose image directory is empty.
INSTANTIATE_TEST_SUITE_P(
    Mark, MarkCommand,
    testing::Values(
        MarkCase{"All", [](auto& r, auto&, auto& h) { velmora::MarkAll(r, h); }, {true, true, true, true}},
        MarkCase{
            "None", [](auto& r, auto&, auto& h) { velmora::MarkNone(r, h); }, {false, false, false, false}},
        MarkCase{
            "Invert", [](auto& r, auto&, auto& h) { velmora::MarkInvert(r, h); }, {false, true, false, true}},
        MarkCase{"Selected",
                 [](auto& r, auto& s, auto& h) { velmora::MarkSelected(r, s, h); },
                 {true, true, true, false}},
        MarkCase{"SelectedNothing",
                 [](auto& r, auto&, auto& h) { velmora::MarkSelected(r, {}, h); },
                 {true, false, true, false}},
        MarkCase{"SelectedOnly",
                 [](auto& r, auto& s, auto& h) { velmora::MarkSelectedOnly(r, s, h); },
                 {false, true, true, false}},
        MarkCase{"AllCorrect",
                 [](auto& r, auto&, auto& h) { velmora::MarkCorrect(r, h); },
                 {true, true, false, false}},
        MarkCase{"MapPathIsImagePath",
                 [](auto& r, auto&, auto& h) { velmora::MarkMapPathIsImagePath(r, h); },
                 {true, true, false, false}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MarkInvert, TwiceRestoresEveryMark) {
    auto rows = MakeRows(Sample);
    RecordingHost host;
    velmora::MarkInvert(rows, host);
    velmora::MarkInvert(rows, host);
    EXPECT_EQ(Marks(rows), (std::vector<bool>{true, false, true, false}));
}

// Rows 0 and 2 are marked, so b and d remain, and the four directories collected beforehand shrink
// to the two still in use.
TEST(RemoveMarked, DeletesMarkedRowsKeepsOrderAndRebuildsTheDirectories) {
    auto rows = MakeRows(Sample);
    velmora::TDirList dirs;
    velmora::CollectDirsInUse(rows, dirs);
    bool listChanged = false;
    RecordingHost host;

    EXPECT_EQ(velmora::RemoveMarked(rows, dirs, listChanged, host), 2);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->Texts[0], "/maps/b");
    EXPECT_EQ(rows[1]->Texts[0], "/maps/d");
    EXPECT_TRUE(listChanged);
    EXPECT_EQ(host.Lines, (std::vector<std::string>{"", "Items removed: 2", "Maps loaded: 2",
                                                    "Directories with maps: 2"}));

    host.Lines.clear();
    velmora::ShowDirs(dirs, host);
    EXPECT_EQ(host.Lines, (std::vector<std::string>{"", "/maps/b", "/maps/d"}));
}

// dirs starts empty, yet one directory is logged, so the count is taken from the rows even when
// nothing is removed. On an empty list nothing is logged at all.
TEST(RemoveMarked, NothingMarkedLeavesTheListAndTheFlag) {
    auto rows = MakeRows({{"/m", "/m", true, false}});
    velmora::TDirList dirs;
    bool listChanged = false;
    RecordingHost host;
    EXPECT_EQ(velmora::RemoveMarked(rows, dirs, listChanged, host), 0);
    EXPECT_FALSE(listChanged);
    EXPECT_EQ(host.Lines, (std::vector<std::string>{"", "Items removed: 0", "Maps loaded: 1",
                                                    "Directories with maps: 1"}));

    TMapRows empty;
    host.Lines.clear();
    velmora::RemoveMarked(empty, dirs, listChanged, host);
    EXPECT_TRUE(host.Lines.empty());
}

// The engine line stands between the program and licence lines, so it is added to the expected
// list at that point.
TEST(About, EngineLineOnlyWithTheEngine) {
    const std::string rule(49, '-');
    for (bool tolva : {false, true}) {
        RecordingHost host;
        velmora::About(tolva, host);
        std::vector<std::string> expected{rule, "Velmora v. 0.0.0.2 (Alpha)"};
        if (tolva)
            expected.push_back("Tolva module version 0.0.1.3");
        expected.push_back(std::string("Licence: GPL-3.0-or-later, package ") + velmora::ProductVersion);
        expected.push_back(rule);
        EXPECT_EQ(host.Lines, expected) << tolva;
    }
}

} // namespace
