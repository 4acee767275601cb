/*
 * Drives TResave, which has the viewer load and then save each marked map. A click starts the run
 * at once if the viewer is found; otherwise the state goes from Waiting through Pausing to the run
 * and back to Idle. No real timer exists here: the tests call tmrWaitTimer and tmrPauseTimer
 * themselves, RecordingWindow keeps the timer switches and row selections, and the substitute
 * library answers in place of the viewer.
 */
#include "operations/Resave.h"

#include "MapRowsFixture.h"
#include "RecordingHost.h"
#include "SubstituteControl.h"

#include <gtest/gtest.h>

namespace {

using namespace testsupport;
using velmora::TResave;
using Log = std::vector<std::string>;

struct RecordingWindow : velmora::IResaveWindow {
    bool waitTimer = false;
    bool pauseTimer = false;
    // Keeps the last selection set for each row index. A row that was never touched has no entry,
    // so comparing the whole map also shows which rows were handled.
    std::map<int, bool> selected;
    int processed = 0;
    void SetWaitTimer(bool enabled) override { waitTimer = enabled; }
    void SetPauseTimer(bool enabled) override { pauseTimer = enabled; }
    void SelectRow(int index, bool on) override { selected[index] = on; }
    void ProcessMessages() override { ++processed; }
};

class ResaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(api.Load(OziApiSubstitute::Library())) << api.LoadError();
        dir.write("m/a.jpg", "img");
        for (const char* name : {"one", "two", "three"})
            maps.push_back(WriteMap(dir, std::string("m/") + name + ".map", name, "a.jpg"));
        for (const auto& m : maps)
            AddRow(rows, m);
    }
    // The 2000 turns up as the argument of oziAPIsetTimeout. The second figure is the pause in
    // milliseconds before the run, announced to the user in seconds.
    TResave Make(int waitForOzi = 10000) { return TResave(rows, api, {2000, waitForOzi}, window, host); }

    TempDir dir;
    OziApiSubstitute substitute{dir.str()};
    velmora::TOziApi api;
    velmora::TMapRows rows;
    std::vector<std::string> maps;
    RecordingWindow window;
    RecordingHost host;
};

TEST_F(ResaveTest, RunningViewerResavesAtOnceAndAFailedMapStaysSelected) {
    // An answer of 0 means the viewer is running; the waiting tests use 1 for not running.
    substitute.Set("find", "0");
    substitute.Set("load:" + maps[1], "3");
    rows[1]->Checked = true;
    auto resave = Make();
    EXPECT_TRUE(resave.mnuResaveInOziClick().ok());

    EXPECT_EQ(host.Lines,
              (Log{"OziExplorer is running, will use it.", "Starting with OziExplorer...",
                   maps[0] + " - loaded", maps[0] + " - saved", maps[1] + " - not loaded. Error code = 3",
                   maps[2] + " - loaded", maps[2] + " - saved", "Maps proceeded: 2"}));
    // Saved maps lose their selection and the failed one keeps it, so another click would take up
    // just what is left.
    EXPECT_EQ(window.selected, (std::map<int, bool>{{0, false}, {1, true}, {2, false}}));
    EXPECT_GT(window.processed, 0);
    EXPECT_EQ(resave.State(), TResave::TState::Idle);
    auto calls = substitute.Calls();
    // The timeout is set again before each load and each save. The second map has no save call,
    // because a failed load ends its turn.
    Log expected{"oziFindOzi",
                 "oziAPIsetTimeout 2000",
                 "oziLoadMap " + maps[0],
                 "oziAPIsetTimeout 2000",
                 "oziSaveMap " + maps[0],
                 "oziAPIsetTimeout 2000",
                 "oziLoadMap " + maps[1],
                 "oziAPIsetTimeout 2000",
                 "oziLoadMap " + maps[2],
                 "oziAPIsetTimeout 2000",
                 "oziSaveMap " + maps[2]};
    EXPECT_EQ(calls, expected);
}

TEST_F(ResaveTest, WaitsForTheViewerThenPausesBeforeStarting) {
    // The announced seconds are cut, not rounded up: 2500 ms is shown as 2.
    struct Case {
        int waitForOzi;
        const char* announced;
    } cases[] = {{10000, "OziExplorer is running, will wait 10 seconds and use it..."},
                 {2500, "OziExplorer is running, will wait 2 seconds and use it..."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.waitForOzi);
        host = RecordingHost();
        window = RecordingWindow();
        substitute.Set("find", "1");
        auto resave = Make(c.waitForOzi);
        EXPECT_TRUE(resave.mnuResaveInOziClick().ok());
        EXPECT_EQ(host.Lines, Log{"OziExplorer is not running, start it, please. Waiting..."});
        EXPECT_TRUE(window.waitTimer);
        EXPECT_EQ(resave.State(), TResave::TState::Waiting);

        // A tick that doesn't find the viewer logs one line and keeps waiting, so the click and
        // two ticks make 3 lines.
        resave.tmrWaitTimer();
        resave.tmrWaitTimer();
        EXPECT_EQ(host.Lines.size(), 3u);
        EXPECT_EQ(host.Lines.back(), "Waiting...");

        substitute.Set("find", "0");
        // The tick that finds the viewer doesn't start the run. It switches from the wait timer to
        // the pause timer, and the tick of the latter starts it.
        resave.tmrWaitTimer();
        EXPECT_EQ(host.Lines.back(), c.announced);
        EXPECT_FALSE(window.waitTimer);
        EXPECT_TRUE(window.pauseTimer);
        EXPECT_EQ(resave.State(), TResave::TState::Pausing);

        resave.tmrPauseTimer();
        EXPECT_FALSE(window.pauseTimer);
        // Indexes 0 to 3 hold the line from the click, two waiting lines and the announcement.
        EXPECT_EQ(host.Lines[4], "Starting with OziExplorer...");
        EXPECT_EQ(host.Lines.back(), "Maps proceeded: 3");
        EXPECT_EQ(resave.State(), TResave::TState::Idle);
    }
}

TEST_F(ResaveTest, AClickWhileWaitingThatFindsTheViewerEndsTheWait) {
    substitute.Set("find", "1");
    auto resave = Make();
    EXPECT_TRUE(resave.mnuResaveInOziClick().ok());
    EXPECT_TRUE(resave.mnuResaveInOziClick().ok()); // still not running: the same line again, still waiting
    EXPECT_EQ(host.Lines, (Log{"OziExplorer is not running, start it, please. Waiting...",
                               "OziExplorer is not running, start it, please. Waiting..."}));
    EXPECT_TRUE(window.waitTimer);
    substitute.Set("find", "0");
    EXPECT_TRUE(resave.mnuResaveInOziClick().ok());
    EXPECT_FALSE(window.waitTimer);
    // A click that finds the viewer goes straight to the run, without the pause that follows a
    // timer tick.
    EXPECT_FALSE(window.pauseTimer);
    resave.tmrWaitTimer(); // a tick already queued does not start a second run
    EXPECT_EQ(host.Lines.back(), "Maps proceeded: 3");
    EXPECT_EQ(std::count(host.Lines.begin(), host.Lines.end(), "Starting with OziExplorer..."), 1);
}

TEST_F(ResaveTest, StopsBeforeLookingForTheViewer) {
    struct Case {
        const char* name;
        bool incorrect;
        bool apiMissing;
        Log log;
    } cases[] = {
        {"a marked map that is not correct", true, false, {"Some of marked maps are not correct. Stopped."}},
        {"the API cannot be used", false, true, {"Problems with finding OziExplorer."}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host = RecordingHost();
        // Set in both directions, so the second case gets a correct row back after the first one
        // spoiled it.
        rows[2]->Data.Correct = !c.incorrect;
        velmora::TOziApi missing;
        missing.Load(dir.file("none/liboziapi.so"));
        TResave resave(rows, c.apiMissing ? missing : api, {}, window, host);
        EXPECT_TRUE(resave.mnuResaveInOziClick().ok());
        Log expected = c.log;
        if (c.incorrect)
            expected.push_back(rows[2]->Data.MapFileName + " - not correct: its image is not found");
#ifdef VELMORA_HAVE_GEO
        // Without the API library the corners are computed instead, with no call to any API.
        if (c.apiMissing) {
            // Replaces the expected log instead of adding to it: in this build a missing API
            // doesn't stop the command, and all three maps are processed.
            expected = {"Computing map corners without OziExplorer..."};
            for (const auto& m : maps)
                expected.push_back(m + " - corners computed, saved");
            expected.push_back("Maps proceeded: 3");
        }
#endif
        EXPECT_EQ(host.Lines, expected);
        EXPECT_FALSE(window.waitTimer);
        // Not even the search for the viewer may have reached the library.
        EXPECT_TRUE(substitute.Calls().empty());
    }
}

// Demo1.map finds its image but failed to load (no IWH line). Ticked by the user before the command or
// while it waits for the viewer, it is never sent to the viewer, and the log names it.
TEST_F(ResaveTest, AMapThatFailedToLoadIsNeverSentToTheViewer) {
    dir.write("m/Demo1.bmp", FixtureBytes("gt-ozi/Demo1.bmp"));
    const std::string failed = dir.write("m/Demo1.map", FixtureBytes("gt-ozi/Demo1.map"));
    auto& row = AddRow(rows, failed, false);
    const std::string skipped = failed + " - not loaded, skipped: no \"IWH\" line with a value";
    for (const bool whileWaiting : {false, true}) {
        SCOPED_TRACE(whileWaiting ? "ticked while waiting" : "ticked before");
        host = RecordingHost();
        substitute.Set("find", whileWaiting ? "1" : "0");
        auto resave = Make();
        // In the waiting pass the row is unticked at the click and ticked only afterwards. A check
        // made at the click alone would miss it, so failed maps have to be sorted out when the run
        // starts.
        row.Checked = !whileWaiting;
        EXPECT_TRUE(resave.mnuResaveInOziClick().ok());
        if (whileWaiting) {
            row.Checked = true;
            substitute.Set("find", "0");
            resave.tmrWaitTimer();
            resave.tmrPauseTimer();
        }
        EXPECT_EQ(std::count(host.Lines.begin(), host.Lines.end(), skipped), 1);
        EXPECT_EQ(host.FailedPaths, Log{failed});
        EXPECT_EQ(host.Lines.back(), "Maps proceeded: 3");
        // Unlike a map the viewer refuses, a skipped map loses its tick.
        EXPECT_FALSE(row.Checked);
        for (const auto& call : substitute.Calls())
            EXPECT_EQ(call.find(failed), std::string::npos) << call;
    }
}

TEST_F(ResaveTest, ASaveFailureIsLoggedWithItsCode) {
    substitute.Set("save:" + maps[0], "5");
    auto resave = Make();
    // Called directly, so there is no search for the viewer and the log begins with the starting
    // line.
    resave.ResaveMarkedMaps();
    // Index 2 comes after the starting line and the line saying that this map was loaded.
    EXPECT_EQ(host.Lines[2], maps[0] + " - not saved. Error code = 5");
    // A map that was loaded but not saved isn't counted, which leaves 2 of 3.
    EXPECT_EQ(host.Lines.back(), "Maps proceeded: 2");
    EXPECT_TRUE(window.selected[0]);
}

} // namespace
