// The panel logic over the engine's own copiers, on real files: what the panels show and log when
// a task runs to its end or is cancelled with the button.

#include "engine/progress/SimpleControllerLogic.h"
#include "engine/progress/ThreadControllerLogic.h"
#include "engine/settings/EngineSettings.h"

#include "CopierFiles.h"
#include "CopierHarness.h"
#include "ScriptedCopiers.h"
#include "platform/Files.h"
#include "support/SlowSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace tolva;
using coptest::Kind;

namespace {

constexpr int64_t S = 512;   // sector
constexpr int64_t B = 8 * S; // block or single-thread buffer

class PanelCopiesTest : public ::testing::Test {
protected:
    TFileCopyTask Task(Kind kind, const std::vector<int64_t>& sizes, int32_t blockSize = B) {
        std::vector<std::pair<std::string, std::string>> pairs;
        for (size_t i = 0; i < sizes.size(); ++i) {
            const std::string name = "f" + std::to_string(i);
            const std::string src =
                dir_.write("src/" + name, coptest::RandomBytes(sizes[i], uint32_t(i + 1)));
            coptest::SetModTime(src);
            pairs.emplace_back(src, dir_.file("dst/sub/" + name));
        }
        auto task = coptest::MakeTask(kind, pairs, sizes, blockSize, 3, 1, static_cast<int32_t>(S));
        task.SourceRoot = dir_.file("src");
        task.DestRoot = dir_.file("dst");
        return task;
    }

    std::unique_ptr<TControllerLogic> Panel(Kind kind) {
        if (kind == Kind::Small)
            return std::make_unique<TSimpleControllerLogic>(EngineCopiers());
        return std::make_unique<TThreadControllerLogic>(EngineCopiers());
    }

    /// A panel started on the task, its log lines and task ends recorded.
    std::unique_ptr<TControllerLogic> Started(Kind kind, const TFileCopyTask& task) {
        auto panel = Panel(kind);
        log_.clear();
        ends_ = 0;
        panel->OnLogMessage = [this](const std::string& s) { log_.push_back(s); };
        panel->OnTaskEnd = [this](const TaskOutcome&) { ++ends_; };
        panel->SetTask(task);
        panel->Start();
        return panel;
    }

    testsupport::TempDir dir_;
    std::vector<std::string> log_;
    int ends_ = 0;
};

} // namespace

TEST_F(PanelCopiesTest, EachCopierRunsItsTaskToTheEnd) {
    const std::vector<int64_t> sizes = {1, S - 1, S + 1, B * 5 / 2};
    for (Kind kind : {Kind::Single, Kind::M, Kind::M2, Kind::Small}) {
        SCOPED_TRACE(coptest::KindName(kind));
        auto task = Task(kind, sizes);
        auto panel = Panel(kind);
        std::vector<std::string> log;
        int ends = 0, filesDone = 0;
        panel->OnLogMessage = [&](const std::string& s) { log.push_back(s); };
        panel->OnTaskEnd = [&](const TaskOutcome&) { ++ends; };
        panel->OnFileDone = [&] { ++filesDone; };
        std::vector<int> bar;
        panel->OnViewChanged = [&] {
            if (kind != Kind::Small)
                return;
            auto* simple = static_cast<TSimpleControllerLogic*>(panel.get());
            const int p = simple->View().pbSAll.Position;
            if (panel->GetState() != psWaiting && (bar.empty() || bar.back() != p))
                bar.push_back(p);
        };
        panel->SetTask(task);
        panel->Start();
        ASSERT_TRUE(testsupport::PumpUntil(
            *panel, [&] { return panel->TaskEnded(); }, 20000));
        EXPECT_EQ(panel->GetState(), psFinished);
        EXPECT_EQ(ends, 1);
        EXPECT_EQ(filesDone, 4);
        EXPECT_TRUE(log.empty()) << log.front();
        if (kind == Kind::Small) {
            // Copied in quarters, then flushed in fifths.
            EXPECT_EQ(bar, (std::vector<int>{0, 25, 50, 75, 0, 20, 40, 60, 100}));
        } else {
            const auto& v = static_cast<TThreadControllerLogic*>(panel.get())->View();
            EXPECT_EQ(v.lbInfo.Text, "Files: 4 of 4 done");
            EXPECT_EQ(v.pbAll.Position, 100);
            EXPECT_EQ(v.btnCancel.Caption, "Close");
        }
        panel.reset();
        for (const auto& r : task.FileList)
            coptest::ExpectCopy(r.Source, r.Dest);
    }
}

TEST_F(PanelCopiesTest, TheButtonCancelsACopyInFlight) {
    struct Case {
        Kind kind;
        std::vector<std::string> tail; // the last log lines
    };
    const Case cases[] = {
        {Kind::Single, {".", "Task was canceled."}},
        {Kind::M, {"Task was canceled.", ""}},
        {Kind::M2, {"Task was canceled.", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(coptest::KindName(c.kind));
        // Two small files that finish early, then one whose source hands over its bytes only when the test
        // does: half of them before the start, the rest after the click. However slow or fast the
        // machine, that file is still being copied when the button is pressed.
        constexpr int64_t slowSize = 3 * B;
        auto task = Task(c.kind, {S, S, slowSize}, 4096);
        testsupport::SlowSource slow(dir_.file(std::string("src/slow-") + coptest::KindName(c.kind)));
        ASSERT_TRUE(slow.ok());
        task.FileList[2].Source = slow.path();
        const std::string slowData = coptest::RandomBytes(slowSize, 99);
        const auto half = static_cast<size_t>(slowSize / 2);
        ASSERT_TRUE(slow.write(std::string_view(slowData).substr(0, half)));

        auto panel = Panel(c.kind);
        std::vector<std::string> log;
        int ends = 0;
        panel->OnLogMessage = [&](const std::string& s) { log.push_back(s); };
        panel->OnTaskEnd = [&](const TaskOutcome&) { ++ends; };
        panel->SetTask(task);
        panel->Start();
        auto* logic = static_cast<TThreadControllerLogic*>(panel.get());
        // In flight: the first two are done and the third's copy has been begun beside its destination.
        ASSERT_TRUE(testsupport::PumpUntil(
            *panel,
            [&] { return logic->CurrentFile() >= 1 && coptest::TempFilesIn(dir_.file("dst/sub")) > 0; },
            20000));
        panel->ButtonClick();
        // The blocked read returns only once more bytes come; the copier then sees that it was stopped.
        ASSERT_TRUE(slow.write(std::string_view(slowData).substr(half)));
        slow.Close();
        ASSERT_TRUE(testsupport::PumpUntil(
            *panel, [&] { return panel->TaskEnded(); }, 20000));
        EXPECT_EQ(ends, 1);
        EXPECT_EQ(panel->GetState(), psFinished);
        EXPECT_EQ(logic->View().lbSpeed.Text, "Terminated");
        ASSERT_GE(log.size(), c.tail.size());
        EXPECT_EQ(std::vector<std::string>(log.end() - static_cast<std::ptrdiff_t>(c.tail.size()), log.end()),
                  c.tail);
        EXPECT_EQ(log.front(), ".");
        panel.reset();
        // Finished files stay whole; the file in flight is gone.
        coptest::ExpectCopy(task.FileList[0].Source, task.FileList[0].Dest);
        coptest::ExpectCopy(task.FileList[1].Source, task.FileList[1].Dest);
        EXPECT_FALSE(coptest::Exists(task.FileList[2].Dest));
    }
}

TEST_F(PanelCopiesTest, RemovingARunningPanelStopsAndWaitsForItsWorkers) {
    for (Kind kind : {Kind::Single, Kind::M, Kind::M2, Kind::Small}) {
        SCOPED_TRACE(coptest::KindName(kind));
        auto task = Task(kind, {8 << 20}, 4096);
        int ends = 0;
        {
            auto panel = Panel(kind);
            panel->OnTaskEnd = [&](const TaskOutcome&) { ++ends; };
            panel->SetTask(task);
            panel->Start();
            // No message is ever handled: a worker blocked in a waiting send must still be let go.
        }
        EXPECT_EQ(ends, 0);
        // Nothing half-written is left under the file's name: either the whole copy or nothing.
        const auto& r = task.FileList[0];
        if (coptest::Exists(r.Dest)) {
            coptest::ExpectCopy(r.Source, r.Dest);
        }
    }
}

// The reader's end may reach the panel before or after the writer's failure; either way the task
// ends, once, as a failure. Run many times so that both orders occur.
TEST_F(PanelCopiesTest, AWriterThatCannotCreateItsDestinationEndsTheTask) {
    for (Kind kind : {Kind::Single, Kind::M, Kind::M2}) {
        SCOPED_TRACE(coptest::KindName(kind));
        for (int run = 0; run < 20; ++run) {
            auto task = Task(kind, {S + 1, 3 * S});
            // The destination's folder cannot be made: a file stands where it should be.
            dir_.write("blocked", "x");
            for (auto& r : task.FileList)
                r.Dest = dir_.file("blocked/sub/" + platform::PathName(r.Dest));
            auto panel = Started(kind, task);
            ASSERT_TRUE(testsupport::PumpUntil(
                *panel, [&] { return panel->TaskEnded(); }, 10000))
                << "run " << run;
            EXPECT_EQ(ends_, 1);
            EXPECT_EQ(panel->GetState(), psFinished);
            EXPECT_NE(std::find(log_.begin(), log_.end(), "Could not create file for writing."), log_.end());
        }
    }
}

// An empty file is copied like any other and says nothing in the log.
TEST_F(PanelCopiesTest, EmptyFilesAreCopiedWithoutALogLine) {
    for (Kind kind : {Kind::Single, Kind::M, Kind::M2}) {
        SCOPED_TRACE(coptest::KindName(kind));
        auto task = Task(kind, {0, S + 1, 0});
        auto panel = Started(kind, task);
        ASSERT_TRUE(testsupport::PumpUntil(
            *panel, [&] { return panel->TaskEnded(); }, 20000));
        EXPECT_TRUE(log_.empty()) << log_.front();
        EXPECT_EQ(static_cast<TThreadControllerLogic*>(panel.get())->View().btnCancel.Caption, "Close");
        panel.reset();
        for (const auto& r : task.FileList)
            coptest::ExpectCopy(r.Source, r.Dest);
    }
}
