/*
 * Checks the logic behind the two progress panels, the small-files panel and the block panel,
 * without copying any file. Each test gives a task to a logic with SetTask, calls Start, and then
 * either plays the workers' messages into it with Deliver or lets scripted threads send them while
 * PumpUntil handles them. ScriptedCopiers keeps the threads and the shared data, so that a test
 * can plant errors and counters and look at terminate flags. Events records what the logic reports
 * to its owner. Beside texts and bars, the tests hold the logic to ending a task once and freeing
 * its shared data once.
 */
#include "engine/progress/ProgressTexts.h"
#include "engine/progress/SimpleControllerLogic.h"
#include "engine/progress/ThreadControllerLogic.h"
#include "engine/settings/EngineSettings.h"

#include "ScriptedCopiers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

using namespace tolva;
using testsupport::Deliver;
using testsupport::MakeTask;
using testsupport::PumpUntil;
using testsupport::ScriptedCopiers;
using testsupport::ScriptedWorker;

namespace {

using Lines = std::vector<std::string>;

// Takes the wording from strerror, as the system gives it, so that no system message is written
// out in the expected logs. With EACCES, 13 on Linux, the line starts with "Error 13: ".
std::string ErrorLine(int code) {
    return "Error " + std::to_string(code) + ": " + std::strerror(code);
}

// What a logic reported through its events.
struct Events {
    // The handlers capture this, so an Events must stay at its address for as long as the logic
    // can raise events. Copying or moving one would leave the handlers writing into the old
    // object.
    template <class Logic> explicit Events(Logic& l) {
        l.OnLogMessage = [this](const std::string& s) { log.push_back(s); };
        l.OnTaskEnd = [this](const TaskOutcome& outcome) {
            ++ends;
            outcomes.push_back(outcome);
        };
        l.OnFileDone = [this] { ++filesDone; };
        l.OnButtonClick = [this] { ++clicks; };
    }
    // Lines in the order they were logged. Several tests compare the whole list, so an extra line
    // or a changed order fails them.
    Lines log;
    int ends = 0;
    std::vector<TaskOutcome> outcomes;
    int filesDone = 0;
    int clicks = 0;
};

// A block panel over scripted copiers, started on its task.
struct StartedBlockPanel {
    // The body runs after all three members are built, so the events raised by SetTask and Start
    // are already recorded in ev.
    explicit StartedBlockPanel(const TFileCopyTask& task) {
        logic.SetTask(task);
        logic.Start();
    }
    // The order of the members matters twice: logic is built on copiers and ev on logic, and the
    // tests unpack the struct by position into copiers, logic and ev.
    ScriptedCopiers copiers;
    TThreadControllerLogic logic{copiers};
    Events ev{logic};
};

// The positions a bar took, one entry per change.
struct BarTrace {
    // Repeats are dropped because the view also changes for other reasons than the bar. A fall
    // back to 0, as at the start of flushing, is a change and gets its own entry.
    std::vector<int> positions;
    void Note(int p) {
        if (positions.empty() || positions.back() != p)
            positions.push_back(p);
    }
};

} // namespace

// ---- The small-files panel ----

TEST(SimpleControllerLogic, ProgressOverCopyAndFlushPhases) {
    // The expected bars follow two scales. Copying moves the bar by 1/n, flushing by 1/(n+1), and
    // the last report of the task sets 100. Four files with flush give 25, 50, 75, then 0 in place
    // of 100 because flushing begins, then 20, 40, 60 and 100 in place of 80. A single file with
    // flush goes from 0 straight to 100.
    struct Case {
        const char* name;
        std::initializer_list<int64_t> sizes;
        bool flush;
        std::vector<int> bar; // pbSAll from the first report on
        int flushes;
    };
    const Case cases[] = {
        {"four files with flush", {10, 20, 30, 40}, true, {0, 25, 50, 75, 0, 20, 40, 60, 100}, 1},
        {"one file with flush", {10}, true, {0, 100}, 1},
        {"four files without flush", {10, 20, 30, 40}, false, {0, 25, 50, 75, 100}, 0},
        // 1/8 and 3/8 of the way are ties: 12.5 goes down to 12, 37.5 up to 38.
        {"ties go to even", {1, 1, 1, 1, 1, 1, 1, 1}, false, {0, 12, 25, 38, 50, 62, 75, 88, 100}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedCopiers copiers;
        TSimpleControllerLogic logic(copiers);
        Events ev(logic);
        auto task = MakeTask(c.sizes, 0, c.flush);
        task.SmallFiles = true;
        logic.SetTask(task);
        logic.Start();
        EXPECT_EQ(logic.GetState(), psRunning);
        EXPECT_EQ(logic.View().lbSSpeed.Text, "Copying files...");
        ASSERT_TRUE(copiers.smallThread);
        EXPECT_EQ(copiers.smallThread->task.PanelWnd, logic.PanelWnd());

        BarTrace bar;
        Lines info;
        // Set after Start, so that both traces begin with the first report. The label changes
        // before the bar does, which is why the bar's trace opens with 0 while the label's opens
        // with "1 files done".
        logic.OnViewChanged = [&] {
            bar.Note(logic.View().pbSAll.Position);
            if (info.empty() || info.back() != logic.View().lbSInfo.Text)
                info.push_back(logic.View().lbSInfo.Text);
        };
        const auto n = static_cast<uint32_t>(task.FileList.size());
        for (uint32_t i = 0; i < n; ++i)
            Deliver(logic, TM_SMALL_FILE_DONE, 0, i);
        // With a flush the last copied file does not end the task: the state turns to psFlushing
        // and the end is raised only by the last TM_FILE_FLUSHED.
        if (c.flush) {
            EXPECT_EQ(logic.GetState(), psFlushing);
            EXPECT_EQ(logic.View().lbSSpeed.Text, "Flushing buffers...");
            EXPECT_EQ(ev.ends, 0);
            for (uint32_t i = 0; i < n; ++i)
                Deliver(logic, TM_FILE_FLUSHED, 0, i);
        }
        EXPECT_EQ(bar.positions, c.bar);
        EXPECT_EQ(logic.GetState(), psFinished);
        EXPECT_EQ(ev.ends, 1);
        ASSERT_EQ(ev.outcomes.size(), 1u);
        EXPECT_TRUE(ev.outcomes[0].Done());
        EXPECT_TRUE(ev.outcomes[0].Failures.empty());
        EXPECT_EQ(ev.filesDone, static_cast<int>(n));
        EXPECT_EQ(copiers.flusherStarts, c.flushes);
        EXPECT_EQ(logic.View().btnSCancel.Caption, "Close");
        EXPECT_TRUE(logic.View().lbSInfo.Bold);
        EXPECT_EQ(logic.LastDone(), static_cast<int32_t>(n) - 1);
        // Each count once while copying and, with flush, once more while flushing.
        Lines expected;
        for (int round = 0; round < (c.flush ? 2 : 1); ++round)
            for (uint32_t i = 1; i <= n; ++i)
                expected.push_back(std::to_string(i) + " files done");
        // One file with flush shows "1 files done" in both phases, one straight after the other.
        // The trace drops the repeat and holds one entry where expected holds two, so this case is
        // left out.
        if (!c.flush || n > 1) {
            EXPECT_EQ(info, expected);
        }
        EXPECT_TRUE(ev.log.empty());
    }
}

// The caption goes through three stages: a notice before any task is set, a text with the file
// count after SetTask, and whatever SetCaption puts over it. Counts are grouped in threes by a
// space, 1234 becoming "1 234".
TEST(SimpleControllerLogic, TaskFactsAndCaption) {
    ScriptedCopiers copiers;
    TSimpleControllerLogic logic(copiers);
    EXPECT_EQ(logic.View().lbSCaption.Text, "Task is not assigned");
    EXPECT_EQ(logic.View().lbSInfo.Text, "Waiting...");
    std::vector<int64_t> sizes(1234, 1024);
    auto task = MakeTask({}, 0, true);
    // MakeTask got no sizes here, so the files are added by hand and TotalSize has to be set to
    // match them.
    for (size_t i = 0; i < sizes.size(); ++i)
        task.FileList.push_back({"s", "d", sizes[i], 0, 0, 0});
    task.TotalSize = 1234 * 1024;
    logic.SetTask(task);
    EXPECT_EQ(logic.View().lbSCaption.Text, "No optimization: 1 234 files");
    EXPECT_EQ(logic.View().lbSWholeSize.Text, FormatSize(1234 * 1024));
    logic.SetCaption("Task 3");
    EXPECT_EQ(logic.View().lbSCaption.Text, "Task 3");
    EXPECT_EQ(logic.GetState(), psWaiting);
}

// A stop report of the small-files panel carries the error kind and the index of the file, here 1
// for /src/f1. The system's error code travels separately, in the worker. The log gets a ".", then
// the system error if there is one, then the line naming the file or folder; the failure's reason
// is the same lines without the "." joined by a line break.
TEST(SimpleControllerLogic, StopReportsLogTheCancelOrTheSystemError) {
    struct Case {
        const char* name;
        uint32_t error;
        int32_t engineError;
        Lines log;
        TaskOutcome::TResult result;
        std::vector<TFailedFile> failures; // the file and the lines that told why
    };
    const Case cases[] = {
        {"cancelled", weTerminated, 0, {".", "Task was canceled."}, TaskOutcome::TResult::Cancelled, {}},
        {"folder not created",
         weCreateDir,
         EACCES,
         {".", ErrorLine(EACCES), "Failed while creating the folder: /dst"},
         TaskOutcome::TResult::Failed,
         {{"/dst", ErrorLine(EACCES) + "\nFailed while creating the folder: /dst"}}},
        {"copy failed",
         weSmallCopy,
         ENOSPC,
         {".", ErrorLine(ENOSPC), "Failed while copying: /src/f1 -> /dst/f1"},
         TaskOutcome::TResult::Failed,
         {{"/src/f1", ErrorLine(ENOSPC) + "\nFailed while copying: /src/f1 -> /dst/f1"}}},
        {"failure without a code",
         weSmallCopy,
         0,
         {".", "Failed while copying: /src/f1 -> /dst/f1"},
         TaskOutcome::TResult::Failed,
         {{"/src/f1", "Failed while copying: /src/f1 -> /dst/f1"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedCopiers copiers;
        TSimpleControllerLogic logic(copiers);
        Events ev(logic);
        logic.SetTask(MakeTask({1, 2, 3}, 0, true));
        logic.Start();
        Deliver(logic, TM_SMALL_FILE_DONE, 0, 0);
        const auto before = logic.View().pbSAll.Position;
        // The error must be stored before the report is delivered, because the logic reads it
        // while handling the report. A default Error means that no code is known, and the log then
        // has no "Error" line.
        copiers.smallThread->SetStopError(c.engineError != 0 ? platform::Error::FromErrno(c.engineError)
                                                             : platform::Error{});
        Deliver(logic, TM_WORKER_STOPPED, c.error, 1);
        EXPECT_EQ(ev.log, c.log);
        EXPECT_EQ(ev.ends, 1);
        ASSERT_EQ(ev.outcomes.size(), 1u);
        EXPECT_EQ(ev.outcomes[0].Result, c.result);
        EXPECT_EQ(ev.outcomes[0].Failures, c.failures);
        // The panel stays as it was; the main window removes it.
        EXPECT_EQ(logic.GetState(), psRunning);
        EXPECT_EQ(logic.View().pbSAll.Position, before);
        EXPECT_EQ(logic.View().btnSCancel.Caption, "");
        // A second stop report changes nothing.
        Deliver(logic, TM_WORKER_STOPPED, c.error, 1);
        EXPECT_EQ(ev.ends, 1);
        EXPECT_EQ(ev.log.size(), c.log.size());
    }
}

// Runs the cancel with a real second thread. Files 0 and 1 are posted as done, the worker then
// waits inside file 2 until the click terminates it, and file 2 is never reported as done, so
// LastDone stays at 1.
TEST(SimpleControllerLogic, CancelWhileTheThirdOfFiveFilesIsCopied) {
    ScriptedCopiers copiers;
    std::atomic<bool> inThird{false};
    // Copies file by file and looks at the terminate flag after each one, as the copier does.
    copiers.smallFiles = [&](ScriptedWorker& w) {
        for (uint32_t i = 0; i < 5; ++i) {
            if (i == 2) {
                inThird = true;
                w.WaitTerminated();
            }
            // The stop goes out with Send, which waits until the panel has handled it, while
            // finished files are only posted. The worker therefore cannot end before its stop has
            // arrived.
            if (w.Terminated()) {
                w.Send(TM_WORKER_STOPPED, weTerminated, i);
                return;
            }
            w.Post(TM_SMALL_FILE_DONE, 0, i);
        }
    };
    TSimpleControllerLogic logic(copiers);
    Events ev(logic);
    logic.SetTask(MakeTask({1, 1, 1, 1, 1}, 0, true));
    logic.Start();
    // Both conditions are needed: inThird tells how far the worker is, LastDone how far the panel
    // is. The posted reports for files 0 and 1 may still be queued when the worker enters file 2.
    ASSERT_TRUE(PumpUntil(logic, [&] { return inThird && logic.LastDone() == 1; }));
    logic.ButtonClick();
    EXPECT_EQ(logic.View().lbSSpeed.Text, "Terminating...");
    EXPECT_EQ(ev.clicks, 1);
    ASSERT_TRUE(PumpUntil(logic, [&] { return ev.ends > 0; }));
    // Waiting here cannot hang, since the end was raised by handling the worker's Send. The
    // Dispatch after it handles whatever is still queued, so that a late message raising a second
    // end would show in the checks below.
    copiers.smallThread->WaitFor();
    logic.PanelWnd()->Dispatch();
    EXPECT_EQ(ev.log, (Lines{".", "Task was canceled."}));
    EXPECT_EQ(ev.ends, 1);
    EXPECT_EQ(logic.LastDone(), 1);
    EXPECT_EQ(copiers.flusherStarts, 0);
}

// Each click reaches OnButtonClick, whatever the state, but it stops a worker only while files are
// being copied. During the flush neither thread is terminated, the text stays, and the task still
// ends as finished.
TEST(SimpleControllerLogic, ClickWhileFlushingOrDoneOnlyReportsTheClick) {
    ScriptedCopiers copiers;
    TSimpleControllerLogic logic(copiers);
    Events ev(logic);
    logic.SetTask(MakeTask({1, 1}, 0, true));
    logic.ButtonClick(); // waiting: nothing to stop
    EXPECT_EQ(ev.clicks, 1);
    EXPECT_EQ(logic.View().lbSSpeed.Text, "");
    logic.Start();
    Deliver(logic, TM_SMALL_FILE_DONE, 0, 0);
    Deliver(logic, TM_SMALL_FILE_DONE, 0, 1);
    ASSERT_EQ(logic.GetState(), psFlushing);
    logic.ButtonClick();
    EXPECT_EQ(ev.clicks, 2);
    EXPECT_EQ(logic.View().lbSSpeed.Text, "Flushing buffers...");
    EXPECT_FALSE(copiers.smallThread->Terminated());
    EXPECT_FALSE(copiers.flusherThread->Terminated());
    EXPECT_EQ(logic.GetState(), psFlushing);
    Deliver(logic, TM_FILE_FLUSHED, 0, 0);
    Deliver(logic, TM_FILE_FLUSHED, 0, 1);
    EXPECT_EQ(logic.GetState(), psFinished);
    logic.ButtonClick();
    EXPECT_EQ(ev.clicks, 3);
    EXPECT_EQ(ev.ends, 1);
}

TEST(ControllerLogic, OnlyAWaitingPanelStarts) {
    // The list's StartNext may reach a panel that runs or has finished.
    ScriptedCopiers simpleCopiers, blockCopiers;
    TSimpleControllerLogic simple(simpleCopiers);
    TThreadControllerLogic block(blockCopiers);
    simple.SetTask(MakeTask({1}, 0, false));
    block.SetTask(MakeTask({1}));
    // The casts give both elements one type, which the braced list needs, and drive both panels
    // through the base class.
    for (TControllerLogic* logic :
         {static_cast<TControllerLogic*>(&simple), static_cast<TControllerLogic*>(&block)}) {
        logic->Start();
        // The ticks left by the first Start must survive the second one. The start counts below
        // show in addition that no second copier was started, even if both calls fall within one
        // tick.
        const auto ticks = logic->GetTask().StartTicks;
        logic->Start();
        EXPECT_EQ(logic->GetTask().StartTicks, ticks);
    }
    EXPECT_EQ(simpleCopiers.copierStarts, 1);
    EXPECT_EQ(blockCopiers.copierStarts, 1);
    Deliver(simple, TM_SMALL_FILE_DONE, 0, 0);
    Deliver(block, TM_FILE_DONE, 0, 0);
    ASSERT_EQ(simple.GetState(), psFinished);
    ASSERT_EQ(block.GetState(), psFinished);
    simple.Start();
    block.Start();
    EXPECT_EQ(simple.GetState(), psFinished);
    EXPECT_EQ(block.GetState(), psFinished);
    EXPECT_EQ(simpleCopiers.copierStarts, 1);
    EXPECT_EQ(blockCopiers.copierStarts, 1);
}

// ---- The block panel ----

TEST(ThreadControllerLogic, TaskFactsByCopier) {
    // The block fields are shown in mode 1 and hidden in mode 0. With UseM2 set, the number of
    // blocks gives way to the text "M2". The position of the block size label is the opposite of
    // that visibility.
    struct Case {
        const char* name;
        int32_t mode;
        int32_t useM2;
        bool blocksShown;
        std::string wholeBlocks;
    };
    const Case cases[] = {
        {"single thread", 0, 0, false, ""},
        {"block copier", 1, 0, true, "1 234"},
        {"block copier M2", 1, 1, true, "M2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedCopiers copiers;
        TThreadControllerLogic logic(copiers);
        EXPECT_EQ(logic.View().lbCaption.Text, "Task is not assigned");
        auto task = MakeTask({3 << 20}, c.mode);
        task.Profile.UseM2 = c.useM2;
        task.Profile.BlockSize = 1536;
        task.WholeBlocks = 1234;
        task.TaskId = 7;
        logic.SetTask(task);
        // A reference, not a copy: the caption set further down is read through the same v.
        const auto& v = logic.View();
        EXPECT_EQ(v.lbCaption.Text, "Task 7");
        EXPECT_EQ(v.lbWholeSize.Text, "3 MB");
        EXPECT_EQ(v.lbBlockSize.Text, "1.5 KB");
        EXPECT_EQ(v.lbFromInfo.Text, "/src");
        EXPECT_EQ(v.lbToInfo.Text, "/dst");
        EXPECT_EQ(v.pbBlocksFill.Visible, c.blocksShown);
        EXPECT_EQ(v.lbUsingBlocks.Visible, c.blocksShown);
        EXPECT_EQ(v.lbWholeBlocks.Visible, c.blocksShown);
        EXPECT_EQ(v.BlockSizeUnderBarEnd, !c.blocksShown);
        if (c.blocksShown) {
            EXPECT_EQ(v.lbWholeBlocks.Text, c.wholeBlocks);
        }
        logic.SetCaption("Task 0");
        EXPECT_EQ(v.lbCaption.Text, "Task 0");
    }
}

// The task holds 4000 bytes, shown as 3.91 KB because 4000/1024 is 3.906. The empty third file is
// there for the case where the file bar has no size to divide by.
TEST(ThreadControllerLogic, ProgressOfACompletedBlockCopy) {
    ScriptedCopiers copiers;
    TThreadControllerLogic logic(copiers);
    Events ev(logic);
    int64_t now = 1000;
    // Set before Start so that the start time, 1000, comes from this clock too. The first write
    // report at 2000 then lies exactly one second after the start, which makes speed and time left
    // exact.
    logic.Clock = [&] { return now; };
    // Files of 1000, 3000 and 0 bytes: 500 bytes are 12.5 % of the task, a tie that rounds to 12.
    logic.SetTask(MakeTask({1000, 3000, 0}));
    logic.Start();
    EXPECT_EQ(logic.View().lbInfo.Text, "Copying...");
    EXPECT_EQ(logic.View().pbBlocksFill.Max, 4);
    ASSERT_TRUE(copiers.readerThread && copiers.writerThread);
    EXPECT_EQ(copiers.data->GetBlocksRead(), 0);

    now = 2000;
    auto m = BytesWrittenMessage(500);
    Deliver(logic, m.Msg, m.WParam, m.LParam);
    const auto& v = logic.View();
    EXPECT_EQ(v.pbAll.Position, 12);
    EXPECT_EQ(v.pbFile.Position, 50);
    EXPECT_EQ(v.lbWholeSize.Text, "500 B of 3.91 KB");
    EXPECT_EQ(v.lbSpeed.Text, "Speed: 500 B/s");
    EXPECT_EQ(v.lbETE.Text, "Time left: 0:00:07"); // 1000 ms for 500 bytes, 3500 to go
    EXPECT_EQ(v.lbETA.Text.rfind("ETA: ", 0), 0u);

    // Only 500 of the file's 1000 bytes were reported, yet the whole bar moves to 25. A finished
    // file counts with its full size, 1000 of 4000, and not with the sum of the write reports.
    Deliver(logic, TM_FILE_DONE, 0, 0);
    EXPECT_EQ(v.pbAll.Position, 25);
    EXPECT_EQ(v.pbFile.Position, 0);
    EXPECT_EQ(v.lbInfo.Text, "Files: 1 of 3 done");
    EXPECT_EQ(ev.filesDone, 1);

    // The last write of a file carries its sector padding: the file bar stays full.
    m = BytesWrittenMessage(3072);
    // 3072 bytes against a file of 3000 would be 102 %, and 1000 + 3072 against 4000 nearly as
    // much over. Both bars stop at 100.
    Deliver(logic, m.Msg, m.WParam, m.LParam);
    EXPECT_EQ(v.pbFile.Position, 100);
    EXPECT_EQ(v.pbAll.Position, 100);
    Deliver(logic, TM_FILE_DONE, 0, 1);
    EXPECT_TRUE(ev.log.empty());

    // A write report for an empty file has nothing to measure the file bar against.
    m = BytesWrittenMessage(512);
    Deliver(logic, m.Msg, m.WParam, m.LParam);
    // The division is reported as a log line and the task goes on: the next TM_FILE_DONE still
    // completes it, and this line remains the only one in the log.
    EXPECT_EQ(ev.log, (Lines{"Floating point division by zero\r\nb=512, fSize=0"}));

    // The shared data has to live until the last file is reported, and the checks after that
    // report expect it to be freed exactly once.
    EXPECT_EQ(copiers.data->freed, 0);
    Deliver(logic, TM_FILE_DONE, 0, 2);
    EXPECT_EQ(logic.GetState(), psFinished);
    EXPECT_EQ(ev.ends, 1);
    EXPECT_EQ(ev.filesDone, 3);
    EXPECT_EQ(copiers.data->freed, 1);
    EXPECT_EQ(v.lbInfo.Text, "Files: 3 of 3 done");
    EXPECT_TRUE(v.lbInfo.Bold);
    EXPECT_EQ(v.btnCancel.Caption, "Close");
    EXPECT_EQ(v.lbETE.Text, "");
    EXPECT_EQ(v.lbETA.Text, "");
    EXPECT_EQ(v.sgRead, TSignal::Hidden);
    EXPECT_EQ(v.sgWrite, TSignal::Hidden);

    // The reader's end arriving after the writer's last file, or a stray stop, ends nothing again.
    Deliver(logic, TM_READER_DONE);
    Deliver(logic, TM_WORKER_STOPPED, weTerminated, 1);
    EXPECT_EQ(ev.ends, 1);
    EXPECT_EQ(ev.log.size(), 1u);
    EXPECT_EQ(v.lbSpeed.Text.rfind("Speed: ", 0), 0u);
    EXPECT_EQ(copiers.data->freed, 1);
}

// The steps build on each other, as the view keeps what earlier reports set. A thread that gets
// work turns its sign red and leaves the counts alone; a thread that runs out of work hides its
// sign and refreshes its own count. That is why "Reads" changes in the third step and "Writes"
// only in the fourth.
TEST(ThreadControllerLogic, ThreadActivityUsesOnlyTheHighWordOfTheThreadWord) {
    struct Step {
        int32_t taskId;
        bool writer;
        uint32_t hasWork;
        TSignal read, write;
        const char* reads;
        const char* writes;
        const char* using_;
    };
    // Task ids whose low 16 bits are 0 (65536) or 1 (65537): the low word says nothing about the thread.
    const Step steps[] = {
        {65536, false, 1, TSignal::Red, TSignal::Hidden, "Reads: 0", "Writes: 0", ""},
        {65536, true, 1, TSignal::Red, TSignal::Red, "Reads: 0", "Writes: 0", ""},
        {65537, false, 0, TSignal::Hidden, TSignal::Red, "Reads: 1 500", "Writes: 0", "3 of 4"},
        {65537, true, 0, TSignal::Hidden, TSignal::Hidden, "Reads: 1 500", "Writes: 1 497", "3 of 4"},
    };
    ScriptedCopiers copiers;
    TThreadControllerLogic logic(copiers);
    auto task = MakeTask({100});
    task.TaskId = 65536;
    logic.SetTask(task);
    logic.Start();
    // Set once before all steps, so the zeros expected in the first two steps show that a report
    // of new work does not refresh the counts. The blocks in use are the difference of the block
    // counters, 1500 - 1497 = 3.
    copiers.data->reads = 1500;
    copiers.data->writes = 1497;
    copiers.data->blocksRead = 1500;
    copiers.data->blocksWritten = 1497;
    for (const auto& s : steps) {
        SCOPED_TRACE(std::to_string(&s - steps));
        Deliver(logic, TM_THREAD_STATE, ThreadWord(s.taskId, s.writer), s.hasWork);
        const auto& v = logic.View();
        EXPECT_EQ(v.sgRead, s.read);
        EXPECT_EQ(v.sgWrite, s.write);
        EXPECT_EQ(v.lbReads.Text, s.reads);
        EXPECT_EQ(v.lbWrites.Text, s.writes);
        EXPECT_EQ(v.lbUsingBlocks.Text, s.using_);
        // An empty text means that no report has filled in the blocks yet, so there is no position
        // to compare.
        if (*s.using_) {
            EXPECT_EQ(v.pbBlocksFill.Position, 3);
        }
    }
    // Block counters that wrapped around 32 bits still give the number of filled blocks.
    copiers.data->blocksRead = INT32_MIN + 1;
    // As unsigned 32-bit values the counters are 0x80000001 read and 0x7FFFFFFF written, and their
    // difference is 2. A signed subtraction would overflow here.
    copiers.data->blocksWritten = INT32_MAX;
    Deliver(logic, TM_THREAD_STATE, ThreadWord(0, true), 0);
    EXPECT_EQ(logic.View().lbUsingBlocks.Text, "2 of 4");
}

// With one thread for both jobs, the last argument tells the phase: 0 is reading, 1 is writing.
// Entering a phase turns on its sign, turns off the other, and refreshes the count of the phase
// just left. So "Reads" still says 0 while reading, although the counter holds 2, and shows 2 once
// writing begins.
TEST(ThreadControllerLogic, SingleThreadPhasesSwitchTheSigns) {
    ScriptedCopiers copiers;
    TThreadControllerLogic logic(copiers);
    logic.SetTask(MakeTask({100}, 0));
    logic.Start();
    EXPECT_FALSE(logic.View().pbBlocksFill.Visible);
    copiers.data->reads = 2;
    copiers.data->writes = 1;
    Deliver(logic, TM_THREAD_STATE, 0x10000u, 0); // the word is not looked at
    EXPECT_EQ(logic.View().sgRead, TSignal::Red);
    EXPECT_EQ(logic.View().sgWrite, TSignal::Hidden);
    EXPECT_EQ(logic.View().lbWrites.Text, "Writes: 1");
    EXPECT_EQ(logic.View().lbReads.Text, "Reads: 0");
    Deliver(logic, TM_THREAD_STATE, 0, 1);
    EXPECT_EQ(logic.View().sgRead, TSignal::Hidden);
    EXPECT_EQ(logic.View().sgWrite, TSignal::Red);
    EXPECT_EQ(logic.View().lbReads.Text, "Reads: 2");
}

// Stop reports in the order the workers send them, and what the panel makes of them.
TEST(ThreadControllerLogic, StopReportsEndTheTaskOnceWithTheirLines) {
    // One stop report. Unlike in the small-files panel, the second value is not a file but the
    // thread: 0 for the reader or the single thread, 1 for the writer.
    struct Stop {
        uint32_t error;
        uint32_t side;
        int32_t lastError; // what the failing thread stored before its report
    };
    struct Case {
        const char* name;
        int32_t mode;
        std::vector<Stop> stops;
        std::string diagnostic;
        Lines log;
        // The ErrorCode the task is left with. For a pair it is the first failure, even where the
        // second thread's text ends the log. It stays 0 after a cancel, and also for the single
        // thread that could not open its source.
        int32_t errorCode;
    };
    const Case cases[] = {
        {"single thread cancelled", 0, {{weTerminated, 0, 0}}, "", {".", "Task was canceled."}, 0},
        {"single thread cannot open a source",
         0,
         {{weOpenRead, 0, ENOENT}},
         "",
         {".", ErrorLine(ENOENT), "Could not open file for reading."},
         0},
        {"pair cancelled, reader first",
         1,
         {{weTerminated, 0, 0}, {weTerminated, 1, 0}},
         "",
         {".", ".", "Task was canceled.", ""},
         0},
        {"pair cancelled, writer first",
         1,
         {{weTerminated, 1, 0}, {weTerminated, 0, 0}},
         "",
         {".", ".", "Task was canceled.", ""},
         0},
        {"read failure",
         1,
         {{weRead, 0, EIO}, {weTerminated, 1, 0}},
         "",
         {".", ErrorLine(EIO), ".", "Could not read file.", ""},
         weRead},
        {"write failure with a diagnostic",
         1,
         {{weWriteCount, 1, ENOSPC}, {weTerminated, 0, 0}},
         "expected 4096, written 0",
         {".", ErrorLine(ENOSPC), ".", "Writen bytes count is not equal expected.",
          "expected 4096, written 0"},
         weWriteCount},
        {"destination not created, no code stored",
         1,
         {{weCreateWrite, 1, 0}, {weTerminated, 0, 0}},
         "",
         {".", ".", "Could not create file for writing.", ""},
         weCreateWrite},
        {"both threads fail: the second one's text ends it",
         1,
         {{weCreateWrite, 1, 0}, {weRead, 0, 0}},
         "",
         {".", ".", "Could not read file.", ""},
         weCreateWrite},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedCopiers copiers;
        TThreadControllerLogic logic(copiers);
        Events ev(logic);
        logic.SetTask(MakeTask({100, 200}, c.mode));
        logic.Start();
        for (size_t i = 0; i < c.stops.size(); ++i) {
            const auto& s = c.stops[i];
            EXPECT_EQ(ev.ends, 0);
            copiers.data->lastError = s.lastError;
            // The diagnostic is read when the task ends, so it has to be in place before the last
            // report. A pair logs it as its last line even when it is empty; the single thread
            // logs none.
            if (i + 1 == c.stops.size())
                copiers.data->SetErrorText(c.diagnostic);
            Deliver(logic, TM_WORKER_STOPPED, s.error, s.side);
            if (i == 0 && c.mode == 1) {
                // The other thread is told to stop and woken from its wait for a block.
                const bool readerReported = s.side == 0;
                EXPECT_EQ(copiers.writerThread->Terminated(), readerReported);
                EXPECT_EQ(copiers.readerThread->Terminated(), !readerReported);
                // Terminating alone is not enough, because a thread waiting for a block does not
                // look at its flag until it is woken. The data may not be freed yet either, since
                // that thread still uses it until its own report comes.
                EXPECT_EQ(copiers.data->writerReleases, readerReported ? 1 : 0);
                EXPECT_EQ(copiers.data->readerReleases, readerReported ? 0 : 1);
                EXPECT_EQ(copiers.data->freed, 0);
            }
        }
        EXPECT_EQ(ev.log, c.log);
        EXPECT_EQ(ev.ends, 1);
        // Cancelled when no worker failed; a failure names its cause, the first one first.
        const bool cancelled = std::all_of(c.stops.begin(), c.stops.end(),
                                           [](const Stop& s) { return s.error == weTerminated; });
        ASSERT_EQ(ev.outcomes.size(), 1u);
        EXPECT_EQ(ev.outcomes[0].Result,
                  cancelled ? TaskOutcome::TResult::Cancelled : TaskOutcome::TResult::Failed);
        if (!cancelled) {
            ASSERT_FALSE(ev.outcomes[0].Failures.empty());
            // Without a system error the text that ended the task, the one after the last ".".
            const int32_t firstCode = c.stops.front().lastError;
            // The reverse search stops at the last "."; base() then points to the element after
            // it. For {".", ".", "Could not read file.", ""} that is the error text and not the
            // empty diagnostic.
            const auto lastDot = std::find(c.log.rbegin(), c.log.rend(), ".").base();
            // A system error counts before the panel's own text as the reason, and the code of the
            // first report decides, since the first failure is the cause.
            EXPECT_EQ(ev.outcomes[0].Failures[0].Reason, firstCode != 0 ? ErrorLine(firstCode) : *lastDot);
        }
        EXPECT_EQ(logic.GetState(), psFinished);
        EXPECT_EQ(logic.View().lbSpeed.Text, "Terminated");
        EXPECT_EQ(logic.View().btnCancel.Caption, ""); // "Close" belongs to a completed task
        EXPECT_EQ(copiers.data->freed, 1);
        EXPECT_EQ(logic.GetTask().ErrorCode, c.errorCode);
    }
}

// Whatever order the threads' last reports come in, the task ends exactly once, with the outcome
// of what happened first: a failure, a cancel, or a copy that was complete before the cancel came.
TEST(ThreadControllerLogic, EveryOrderOfLastReportsEndsTheTaskOnce) {
    // What can happen to a running panel, as single steps, so that each case can put them in an
    // order that real threads would produce only by chance.
    enum Step { Click, ReaderDone, WriterStop, WriterCancelled, ReaderStop, ReaderCancelled, File0, File1 };
    struct Case {
        const char* name;
        int32_t mode;
        std::vector<Step> steps; // the task ends with the last one
        uint32_t writerError;    // of WriterStop
        uint32_t readerError;    // of ReaderStop
        const char* outcome;     // the line that ends the log; "Close" for a completed copy
    };
    // A pair ends when neither thread is still running, and TM_READER_DONE counts as the reader's
    // end just as a stop does. After it the writer's stop alone ends the task; when the writer
    // stops first, the reader's normal end does. A task whose last file is reported done counts as
    // completed even after a click, hence "Close" in two rows.
    const Case cases[] = {
        {"writer fails before the reader's end",
         1,
         {WriterStop, ReaderDone},
         weCreateWrite,
         0,
         "Could not create file for writing."},
        {"writer fails after the reader's end",
         1,
         {ReaderDone, WriterStop},
         weWriteCount,
         0,
         "Writen bytes count is not equal expected."},
        {"cancel, writer stops before the reader's end",
         1,
         {Click, WriterCancelled, ReaderDone},
         0,
         0,
         "Task was canceled."},
        {"cancel after the reader's end",
         1,
         {ReaderDone, Click, WriterCancelled},
         0,
         0,
         "Task was canceled."},
        {"cancel meets the last block, writer stops",
         1,
         {Click, ReaderDone, File0, WriterCancelled},
         0,
         0,
         "Task was canceled."},
        {"cancel meets the last block, writer finishes it",
         1,
         {Click, ReaderDone, File0, File1},
         0,
         0,
         "Close"},
        {"reader fails, writer stops", 1, {ReaderStop, WriterCancelled}, 0, weRead, "Could not read file."},
        {"writer fails, reader fails too",
         1,
         {WriterStop, ReaderStop},
         weCreateWrite,
         weOpenRead,
         "Could not open file for reading."},
        {"single thread cancelled", 0, {Click, ReaderCancelled}, 0, 0, "Task was canceled."},
        {"single thread completes after a late cancel", 0, {File0, Click, File1}, 0, 0, "Close"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartedBlockPanel panel(MakeTask({100, 200}, c.mode));
        // Names refer to the members of panel in the order of their declaration; the reference
        // keeps them from being copies.
        auto& [copiers, logic, ev] = panel;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            // Checked before each step, the last one included, so an end that comes too early
            // fails here with the number of the step.
            EXPECT_EQ(ev.ends, 0) << "before step " << i;
            switch (c.steps[i]) {
            case Click:
                logic.ButtonClick();
                break;
            case ReaderDone:
                Deliver(logic, TM_READER_DONE);
                break;
            case WriterStop:
                Deliver(logic, TM_WORKER_STOPPED, c.writerError, 1);
                break;
            case WriterCancelled:
                Deliver(logic, TM_WORKER_STOPPED, weTerminated, 1);
                break;
            case ReaderStop:
                Deliver(logic, TM_WORKER_STOPPED, c.readerError, 0);
                break;
            case ReaderCancelled:
                Deliver(logic, TM_WORKER_STOPPED, weTerminated, 0);
                break;
            case File0:
                Deliver(logic, TM_FILE_DONE, 7, 0);
                break;
            case File1:
                Deliver(logic, TM_FILE_DONE, 7, 1);
                break;
            }
        }
        EXPECT_EQ(ev.ends, 1);
        // A report that straggles in after the end changes nothing.
        Deliver(logic, TM_WORKER_STOPPED, weTerminated, 0);
        Deliver(logic, TM_READER_DONE);
        EXPECT_EQ(ev.ends, 1);
        EXPECT_EQ(logic.GetState(), psFinished);
        if (std::string(c.outcome) == "Close") {
            EXPECT_EQ(logic.View().btnCancel.Caption, "Close");
        } else {
            EXPECT_EQ(logic.View().btnCancel.Caption, "");
            ASSERT_FALSE(ev.log.empty());
            // A pair's last line is its diagnostic (empty here); the outcome stands before it.
            EXPECT_EQ(ev.log.at(ev.log.size() - (c.mode == 1 ? 2 : 1)), c.outcome);
        }
        EXPECT_EQ(copiers.data->freed, 1);
    }
}

// The first failure's cause is logged even when the other thread had already ended: a full disk
// met after the reader's end names the error and the file.
TEST(ThreadControllerLogic, AFailureAfterTheOtherThreadEndedLogsItsCause) {
    // The mode serves as the thread's number as well: in mode 0 the failing thread is the single
    // one, 0, and in mode 1 it is the writer, 1.
    for (int32_t mode : {0, 1}) {
        SCOPED_TRACE(mode);
        StartedBlockPanel panel(MakeTask({100, 200}, mode));
        auto& [copiers, logic, ev] = panel;
        if (mode == 1)
            Deliver(logic, TM_READER_DONE);
        copiers.data->lastError = ENOSPC;
        copiers.data->SetFailureLine("Failed while writing: /dst/f1");
        Deliver(logic, TM_WORKER_STOPPED, weWriteCount, mode);
        // A single "." stands here even for the pair, because the reader's normal end logs
        // nothing; two threads that stop log two.
        Lines expected = {".", ErrorLine(ENOSPC), "Failed while writing: /dst/f1",
                          "Writen bytes count is not equal expected."};
        if (mode == 1)
            expected.push_back("");
        EXPECT_EQ(ev.log, expected);
        EXPECT_EQ(ev.ends, 1);
    }
}

// Real threads on both sides, so that the click has to reach them through their terminate flags.
// Only a thread that is still running may be terminated: once the reader has sent its end, its
// flag must stay unset.
TEST(ThreadControllerLogic, CancelTerminatesTheThreadsStillRunning) {
    struct Case {
        const char* name;
        bool readerEnded; // the reader had read the whole task before the click
    };
    for (const Case c : {Case{"both threads run", false}, Case{"after the reader's end", true}}) {
        SCOPED_TRACE(c.name);
        ScriptedCopiers copiers;
        std::atomic<bool> readerSentEnd{false};
        // Both threads work until told to stop and then report it with a waiting send, as the copiers do.
        copiers.reader = [&](ScriptedWorker& w) {
            if (c.readerEnded) {
                // Send returns only after the panel has handled the message, so readerSentEnd also
                // tells that the panel knows of the reader's end. Without that wait the click
                // could come first and terminate the reader too.
                w.Send(TM_READER_DONE, 0, 0);
                readerSentEnd = true;
                return;
            }
            w.WaitTerminated();
            w.Send(TM_WORKER_STOPPED, weTerminated, 0);
        };
        copiers.writer = [](ScriptedWorker& w) {
            w.WaitTerminated();
            w.Send(TM_WORKER_STOPPED, weTerminated, 1);
        };
        TThreadControllerLogic logic(copiers);
        Events ev(logic);
        logic.SetTask(MakeTask({1 << 20}));
        logic.Start();
        if (c.readerEnded) {
            ASSERT_TRUE(PumpUntil(logic, [&] { return readerSentEnd.load(); }));
        }
        logic.ButtonClick();
        EXPECT_EQ(logic.GetState(), psTerminating);
        EXPECT_EQ(logic.View().lbSpeed.Text, "Terminating...");
        EXPECT_FALSE(logic.View().btnCancel.Enabled);
        EXPECT_EQ(ev.clicks, 1);
        EXPECT_EQ(copiers.readerThread->Terminated(), !c.readerEnded);
        EXPECT_TRUE(copiers.writerThread->Terminated());
        ASSERT_TRUE(PumpUntil(logic, [&] { return ev.ends > 0; }));
        // Both threads' reports must have been handled before the task could end, so neither is
        // still held in a Send and the waits return.
        copiers.readerThread->WaitFor();
        copiers.writerThread->WaitFor();
        logic.PanelWnd()->Dispatch();
        EXPECT_EQ(ev.ends, 1);
        EXPECT_EQ(ev.log.back(), "");
        EXPECT_EQ(ev.log.at(ev.log.size() - 2), "Task was canceled.");
        // Each stopped thread logs one ".", followed by the cancel text and the empty diagnostic:
        // 1 + 2 lines when the reader had ended by itself, 2 + 2 when both were stopped.
        EXPECT_EQ(ev.log.size(), c.readerEnded ? 3u : 4u);
        EXPECT_EQ(logic.View().lbSpeed.Text, "Terminated");
        EXPECT_EQ(logic.GetState(), psFinished);
    }
}

TEST(ThreadControllerLogic, FlushAfterTheLastFileCannotBeCancelled) {
    ScriptedCopiers copiers;
    TThreadControllerLogic logic(copiers);
    Events ev(logic);
    int64_t now = 0;
    logic.Clock = [&] { return now; };
    logic.SetTask(MakeTask({2048, 2048}, 1, true));
    logic.Start();
    now = 1000;
    auto m = BytesWrittenMessage(1024);
    Deliver(logic, m.Msg, m.WParam, m.LParam);
    // 1024 bytes in one second leave 3072 for three more seconds. The flush comes on top and its
    // length is not known, so the text says "more than" and no time of arrival is given.
    EXPECT_EQ(logic.View().lbETE.Text, "Time left: more than 0:00:03");
    EXPECT_EQ(logic.View().lbETA.Text, "");
    Deliver(logic, TM_FILE_DONE, 0, 0);
    Deliver(logic, TM_FILE_DONE, 0, 1);
    const auto& v = logic.View();
    EXPECT_EQ(v.lbInfo.Text, "Flushing buffers...");
    EXPECT_EQ(v.sgWrite, TSignal::Blue);
    EXPECT_EQ(v.pbAll.Position, 0);
    // Unlike the small-files panel, this one stays in psRunning while it flushes. The copiers'
    // data is already freed at this point, although the end of the task is still to come.
    EXPECT_EQ(logic.GetState(), psRunning);
    EXPECT_EQ(copiers.flusherStarts, 1);
    EXPECT_EQ(copiers.data->freed, 1);
    EXPECT_EQ(ev.ends, 0);

    // The click changes the text and the state but terminates none of the three threads. The next
    // flush report puts the speed back over "Terminating...", and the task ends as completed.
    logic.ButtonClick();
    EXPECT_EQ(v.lbSpeed.Text, "Terminating...");
    EXPECT_EQ(logic.GetState(), psTerminating);
    EXPECT_FALSE(copiers.readerThread->Terminated());
    EXPECT_FALSE(copiers.writerThread->Terminated());
    EXPECT_FALSE(copiers.flusherThread->Terminated());

    now = 2000;
    Deliver(logic, TM_FILE_FLUSHED, 0, 0);
    // One of two files flushed gives 33, not 50, because flushing is measured against the number
    // of files plus one. The last report then sets 100.
    EXPECT_EQ(v.pbAll.Position, 33);
    EXPECT_EQ(v.lbSpeed.Text, "Speed: 2 KB/s");
    Deliver(logic, TM_FILE_FLUSHED, 0, 1);
    EXPECT_EQ(logic.GetState(), psFinished);
    EXPECT_EQ(v.pbAll.Position, 100);
    EXPECT_EQ(v.lbInfo.Text, "Files: 2 of 2 done");
    EXPECT_TRUE(v.lbInfo.Bold);
    EXPECT_EQ(v.btnCancel.Caption, "Close");
    EXPECT_EQ(ev.ends, 1);
    EXPECT_TRUE(ev.log.empty());
}

TEST(ThreadControllerLogic, WorkerDataWithoutMemoryEndsTheTaskAsAFailure) {
    struct Case {
        const char* name;
        int32_t mode;
        Lines log;
    };
    const Case cases[] = {
        {"single thread", 0, {"Could not allocate memory."}},
        {"block copier", 1, {"Could not allocate memory: Pointer not assigned"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedCopiers copiers;
        // Has to be set before Start, which is where the data is allocated. Without data no copier
        // may start, so the start count is expected to be 0.
        copiers.allocate = false;
        TThreadControllerLogic logic(copiers);
        Events ev(logic);
        logic.SetTask(MakeTask({100}, c.mode));
        logic.Start();
        EXPECT_EQ(ev.log, c.log);
        EXPECT_EQ(copiers.copierStarts, 0);
        // Never inside Start, which the panel list calls under its lock.
        EXPECT_EQ(ev.ends, 0);
        // Start has only queued the end for the panel's window. This Dispatch delivers it, and
        // with it come the "Terminated" text and the failed outcome, while the log gets no further
        // line.
        logic.PanelWnd()->Dispatch();
        EXPECT_EQ(ev.ends, 1);
        EXPECT_EQ(logic.GetState(), psFinished);
        EXPECT_EQ(logic.View().lbSpeed.Text, "Terminated");
        EXPECT_EQ(ev.log, c.log);
        ASSERT_EQ(ev.outcomes.size(), 1u);
        EXPECT_TRUE(ev.outcomes[0].Failed());
        // No file is to blame, so the failure has an empty file name and the logged line as its
        // reason.
        EXPECT_EQ(ev.outcomes[0].Failures, (std::vector<TFailedFile>{{"", c.log.back()}}));
    }
}

// Removes a panel while both workers are blocked in different ways. The destructor must free the
// reader from its Send, terminate and wake the writer, and wait for both before it frees the data.
// Skipping any of these would leave it hanging or let a thread use freed data.
TEST(ThreadControllerLogic, DestroyingAPanelStopsItsWorkersBeforeTheDataGoes) {
    ScriptedCopiers copiers;
    std::atomic<bool> writerWaiting{false};
    // The reader is inside a waiting send that nobody will handle; the writer waits for a block
    // until it is woken, and only then looks at its terminate flag.
    copiers.reader = [](ScriptedWorker& w) { w.Send(TM_READER_DONE, 0, 0); };
    copiers.writer = [&](ScriptedWorker& w) {
        writerWaiting = true;
        while (copiers.data->writerReleases == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (w.Terminated())
            w.Send(TM_WORKER_STOPPED, weTerminated, 1);
    };
    // Shows whether anyone still holds the data. Once the test gives up its own pointer through
    // copiers, the weak pointer can expire only if neither the panel nor a worker kept one.
    std::weak_ptr<TThreadData> data;
    int ends = 0;
    {
        TThreadControllerLogic logic(copiers);
        logic.OnTaskEnd = [&](const TaskOutcome&) { ++ends; };
        logic.SetTask(MakeTask({1 << 20}));
        logic.Start();
        // Without this wait the panel could be gone before the writer reached its wait for a
        // block, and the case under test would not come about.
        while (!writerWaiting)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        data = copiers.data;
    }
    // The copiers were declared outside the block, so their threads can still be asked after the
    // panel is gone. Both must have finished by the time its destructor returned.
    EXPECT_TRUE(copiers.readerThread->Finished());
    EXPECT_TRUE(copiers.writerThread->Finished());
    EXPECT_EQ(copiers.data->freed, 1);
    EXPECT_FALSE(copiers.data->freedWhileRunning);
    EXPECT_EQ(ends, 0); // removal raises no event
    copiers.data.reset();
    EXPECT_TRUE(data.expired());
}
