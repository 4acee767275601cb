// Resaving without the map viewer, on copies of real map files: only the corner lines change, and the
// corners are the ones the map viewer itself wrote.

#include "operations/geo/CornerResave.h"

#include "mapfiles/Utils.h"
#include "operations/FailedRowsFixture.h"
#include "operations/MapBytes.h"
#include "operations/MapRowsFixture.h"
#include "operations/RecordingHost.h"
#include "operations/Resave.h"
#include "platform/Files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

using namespace testsupport;
using Log = std::vector<std::string>;

bool IsCornerLine(const std::string& line) {
    return line.rfind("MMPLL", 0) == 0;
}

struct Corner {
    double lon, lat;
};

std::vector<Corner> Corners(const std::vector<std::string>& lines) {
    std::vector<Corner> corners;
    for (const auto& line : lines) {
        if (!IsCornerLine(line))
            continue;
        const auto f = mapfiles::SplitByComma(line);
        corners.push_back({std::atof(f.at(2).c_str()), std::atof(f.at(3).c_str())});
    }
    return corners;
}

// The corner lines of two files agree within the tolerance measured for files of that origin (the geography
// tests state it): the map viewer's own files to its six decimals, mapsoft2's within a pixel.
void ExpectSameCorners(const std::vector<std::string>& got, const std::vector<std::string>& want,
                       double degrees) {
    const auto a = Corners(got), b = Corners(want);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_FALSE(a.empty());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_NEAR(a[i].lon, b[i].lon, degrees) << "corner " << i + 1;
        EXPECT_NEAR(a[i].lat, b[i].lat, degrees) << "corner " << i + 1;
    }
}

struct Fixture {
    const char* file;
    double degrees;
};
const std::vector<Fixture> ViewerSaved = {
    {"gt-ozi/ace.map", 0.000005},         {"gt-ozi/gk5-pul42.map", 0.000005},
    {"gt-ozi/utm11-nad27.map", 0.000005}, {"gt-ozi/lcc-2.map", 0.000005},
    {"gt-ozi/mer.map", 0.000005},         {"gt-ozi/latlon-wgs84.map", 0.000005}};
const std::vector<Fixture> Converted = {{"mapsoft2/out1.map", 0.001},
                                        {"mapsoft2/ozi1.map", 0.001},
                                        {"mapsoft2/m47-022.map", 0.001},
                                        {"mapsoft2/9410_4633_14.map", 0.001}};
// Across the 180th meridian, with their true corners.
const std::vector<Fixture> HandMade = {{"hand-made/meridian-latlon.map", 0.000005},
                                       {"hand-made/meridian-utm.map", 0.000005},
                                       {"hand-made/meridian-mercator.map", 0.000005}};

class CornerResaveTest : public ::testing::Test {
protected:
    std::string Copy(const std::string& fixture) {
        const std::string name = fixture.substr(fixture.find('/') + 1);
        return dir.write("m/" + name, FixtureBytes(fixture));
    }
    TempDir dir;
    velmora::TMapRows rows;
    RecordingHost host;
};

TEST_F(CornerResaveTest, OnlyTheCornerLinesChangeAndTheyAreTheViewersOwn) {
    std::vector<std::pair<std::string, Fixture>> maps;
    for (const auto* set : {&ViewerSaved, &Converted, &HandMade})
        for (const auto& f : *set)
            maps.emplace_back(Copy(f.file), f);
    for (const auto& m : maps)
        AddRow(rows, m.first);

    EXPECT_TRUE(velmora::ResaveWithoutViewer(rows, host, velmora::DefaultMaxFitPixels).ok());

    Log expected{"Computing map corners without OziExplorer..."};
    for (const auto& m : maps)
        expected.push_back(m.first + " - corners computed, saved");
    expected.push_back("Maps proceeded: " + std::to_string(maps.size()));
    EXPECT_EQ(host.Lines, expected);

    for (const auto& [path, f] : maps) {
        SCOPED_TRACE(f.file);
        const std::string original = FixtureBytes(f.file), now = ReadBytes(path);
        const auto before = TextLines(original), after = TextLines(now);
        ASSERT_EQ(after.size(), before.size());
        for (std::size_t i = 0; i < before.size(); ++i) {
            if (IsCornerLine(before[i]))
                EXPECT_TRUE(IsCornerLine(after[i])) << "line " << i + 1;
            else
                EXPECT_EQ(after[i], before[i]) << "line " << i + 1;
        }
        ExpectSameCorners(after, before, f.degrees);
        // A file with CR LF line ends keeps every other byte; one with LF ends is written with CR LF, as
        // every save writes it.
        std::map<int, std::string> corners;
        for (std::size_t i = 0; i < after.size(); ++i)
            if (IsCornerLine(after[i]))
                corners[static_cast<int>(i)] = after[i];
        const bool crlf = original.find("\r\n") != std::string::npos;
        EXPECT_EQ(now, crlf ? ReplaceLines(original, corners) : CrLfText(after));
    }
    // The rows were read again from what is now on disk: the file they stand for is the one written.
    platform::TFileStamp written;
    ASSERT_TRUE(platform::GetFileStamp(maps[0].first, written).ok());
    EXPECT_TRUE(rows[0]->Data.Stamp == written);
    EXPECT_TRUE(rows[0]->Data.HasCorners);
}

// A latitude/longitude map across the 180th meridian keeps its corners on both sides of it, each within 180
// degrees, to the byte: its points lie on whole hundredths of a minute and its corners on whole thousandths
// of a degree.
TEST_F(CornerResaveTest, CornersAcrossTheMeridianAreWrittenWithin180Degrees) {
    const std::string map = Copy("hand-made/meridian-latlon.map");
    AddRow(rows, map);
    EXPECT_TRUE(velmora::ResaveWithoutViewer(rows, host, velmora::DefaultMaxFitPixels).ok());
    EXPECT_EQ(ReadBytes(map), FixtureBytes("hand-made/meridian-latlon.map"));
    const auto lines = TextLines(ReadBytes(map));
    EXPECT_NE(std::find(lines.begin(), lines.end(), "MMPLL, 2, -179.500000,  60.000000"), lines.end());
}

// A map whose points disagree beyond the limit is named with the reason and not written at all; the maps
// beside it are. A limit wide enough takes it (the setting is what decides).
TEST_F(CornerResaveTest, MapWhosePointsDisagreeIsNotSaved) {
    const std::string bad = Copy("hand-made/bad-point.map"), good = Copy("hand-made/meridian-latlon.map");
    AddRow(rows, bad);
    AddRow(rows, good);
    EXPECT_TRUE(velmora::ResaveWithoutViewer(rows, host, velmora::DefaultMaxFitPixels).ok());
    EXPECT_EQ(host.Lines, (Log{"Computing map corners without OziExplorer...",
                               bad + " - corners not computed: calibration points disagree by 161 pixels",
                               good + " - corners computed, saved", "Maps proceeded: 1"}));
    EXPECT_EQ(host.FailedPaths, std::vector<std::string>{bad});
    EXPECT_EQ(ReadBytes(bad), FixtureBytes("hand-made/bad-point.map"));

    host.Lines.clear();
    rows[1]->Checked = false;
    EXPECT_TRUE(velmora::ResaveWithoutViewer(rows, host, 200).ok());
    EXPECT_EQ(host.Lines.back(), "Maps proceeded: 1");
    EXPECT_NE(ReadBytes(bad), FixtureBytes("hand-made/bad-point.map"));
}

TEST_F(CornerResaveTest, DefaultBordersThenCornersGiveTheViewersCornersBack) {
    // These files' borders are their image frames already: after "Default borders" the computed corners must
    // be the ones the map viewer wrote.
    std::vector<std::string> maps;
    for (const auto& f : ViewerSaved) {
        maps.push_back(Copy(f.file));
        dir.write("m/" + mapfiles::ExtractImageName(TextLines(FixtureBytes(f.file))[2]), "img");
        AddRow(rows, maps.back());
    }
    EXPECT_TRUE(velmora::SetDefaultBordersAndCorners(rows, host, velmora::DefaultMaxFitPixels).ok());

    ASSERT_GE(host.Lines.size(), 9u);
    for (std::size_t i = 0; i < maps.size(); ++i)
        EXPECT_EQ(host.Lines[i], maps[i] + " - saved");
    EXPECT_EQ(host.Lines[6], "Maps proceeded: 6");
    EXPECT_EQ(host.Lines[8], "Computing map corners without OziExplorer...");
    EXPECT_EQ(host.Lines.back(), "Maps proceeded: 6");
    for (std::size_t i = 0; i < maps.size(); ++i) {
        SCOPED_TRACE(maps[i]);
        const auto after = TextLines(ReadBytes(maps[i]));
        ExpectSameCorners(after, TextLines(FixtureBytes(ViewerSaved[i].file)), ViewerSaved[i].degrees);
        EXPECT_EQ(rows[i]->Texts[mapfiles::colDefaultBorders], "yes");
    }
}

TEST_F(CornerResaveTest, AMapThatCannotBePlacedIsLeftAsItIsAndNamed) {
    struct Case {
        std::string path;
        const char* reason;
    } cases[] = {
        {Copy("hand-made/bad-point.map"), "calibration points disagree by 161 pixels"},
        // ace.map with the second of its two calibration points cleared
        {dir.write("m/one-point.map",
                   ReplaceLines(
                       FixtureBytes("gt-ozi/ace.map"),
                       {{17, "Point09,xy,     ,     ,in, deg,    ,        ,N,    ,        ,W, grid,   ,    "
                             "       ,           ,N"}})),
         "too few calibration points"},
        // out1.map with its second border point numbered 7
        {dir.write("m/bad-border.map",
                   ReplaceLines(FixtureBytes("mapsoft2/out1.map"), {{46, "MMPXY,7,237,238"}})),
         "the moving-map border cannot be read"},
    };
    const std::string good = Copy("mapsoft2/out1.map");
    for (const auto& c : cases)
        AddRow(rows, c.path);
    AddRow(rows, good);
    std::vector<std::string> before;
    for (const auto& c : cases)
        before.push_back(ReadBytes(c.path));

    EXPECT_TRUE(velmora::ResaveWithoutViewer(rows, host, velmora::DefaultMaxFitPixels).ok());

    Log expected{"Computing map corners without OziExplorer..."};
    for (const auto& c : cases)
        expected.push_back(c.path + " - corners not computed: " + c.reason);
    expected.push_back(good + " - corners computed, saved");
    expected.push_back("Maps proceeded: 1");
    EXPECT_EQ(host.Lines, expected);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(ReadBytes(cases[i].path), before[i]) << cases[i].path;
}

// A map that failed to load and a row never read, ticked by the user among good maps: the corners of the good
// maps are computed, the other two are skipped and named, and nothing of theirs is written.
TEST(CornerResaveOfFailedRows, AreSkippedAndTheGoodMapsResaved) {
    using TCommand = platform::Result<void> (*)(velmora::TMapRows&, velmora::ICommandHost&, int);
    const std::pair<const char*, TCommand> commands[] = {
        {"ResaveWithoutViewer", velmora::ResaveWithoutViewer},
        {"SetDefaultBordersAndCorners", velmora::SetDefaultBordersAndCorners},
    };
    for (const auto& [name, command] : commands) {
        SCOPED_TRACE(name);
        FailedRowsCollection c(false);
        EXPECT_TRUE(command(c.Rows, c.Host, velmora::DefaultMaxFitPixels).ok());
        ExpectOnlyTheGoodMapsWritten(c,
                                     [](const FailedRowsCollection& c, std::size_t i) { return c.Good[i]; });
        EXPECT_EQ(
            std::count(c.Host.Lines.begin(), c.Host.Lines.end(), c.Good[0] + " - corners computed, saved"),
            1);
    }
}

// The window's resave command: without the API it computes the corners at once instead of waiting for a map
// viewer that can never come; the refusal of maps whose image is missing stays as it was.
TEST_F(CornerResaveTest, ResaveCommandWithoutTheApiComputesTheCorners) {
    struct NoWindow : velmora::IResaveWindow {
        bool timers = false;
        void SetWaitTimer(bool on) override { timers = timers || on; }
        void SetPauseTimer(bool on) override { timers = timers || on; }
        void SelectRow(int, bool) override {}
        void ProcessMessages() override {}
    } window;
    velmora::TOziApi api; // not loaded: no map viewer
    const std::string map = Copy("mapsoft2/out1.map");
    AddRow(rows, map);
    velmora::TResave resave(rows, api, {}, window, host);

    EXPECT_TRUE(resave.mnuResaveInOziClick().ok());
    ASSERT_FALSE(host.Lines.empty());
    EXPECT_EQ(host.Lines[0], "Some of marked maps are not correct. Stopped.");
    EXPECT_EQ(ReadBytes(map), FixtureBytes("mapsoft2/out1.map"));

    dir.write("m/out1.png", "img");
    EXPECT_TRUE(velmora::ReloadRow(*rows[0]).ok());
    rows[0]->Checked = true;
    host.Lines.clear();
    EXPECT_TRUE(resave.mnuResaveInOziClick().ok());
    EXPECT_EQ(host.Lines, (Log{"Computing map corners without OziExplorer...",
                               map + " - corners computed, saved", "Maps proceeded: 1"}));
    EXPECT_FALSE(window.timers);
    EXPECT_EQ(resave.State(), velmora::TResave::TState::Idle);
}

} // namespace
