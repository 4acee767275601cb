/*
 * Runs one copy task to its end on the calling thread and shows its course on the console. RunTask
 * picks the panel logic for the task, hooks its callbacks, starts it and then loops over its
 * messages until OnTaskEnd has set ended. Log lines and the progress line share the terminal
 * through lineShown, which says whether a progress line must be erased first.
 */
#include "ConsoleTask.h"

#include <memory>
#include <string>

#include "engine/copiers/CopierFactory.h"
#include "engine/progress/SimpleControllerLogic.h"
#include "engine/progress/ThreadControllerLogic.h"
#include "platform/Clock.h"
#include "platform/Console.h"

namespace tolvacopy {
namespace {

std::string JoinNonEmpty(std::initializer_list<std::string> parts) {
    std::string line;
    for (const auto& p : parts) {
        if (p.empty())
            continue;
        if (!line.empty())
            line += "  ";
        line += p;
    }
    return line;
}

std::string ProgressLine(const tolva::TControllerLogic& logic, bool small) {
    // The casts are unchecked: small must be the same task.SmallFiles by which RunTask chose the
    // class of logic.
    if (small) {
        const auto& v = static_cast<const tolva::TSimpleControllerLogic&>(logic).View();
        return JoinNonEmpty({std::to_string(v.pbSAll.Position) + "%", v.lbSInfo.Text, v.lbSSpeed.Text});
    }
    const auto& v = static_cast<const tolva::TThreadControllerLogic&>(logic).View();
    return JoinNonEmpty(
        {std::to_string(v.pbAll.Position) + "%", v.lbWholeSize.Text, v.lbSpeed.Text, v.lbETE.Text});
}

void DrawProgress(const std::string& line) {
    // Carriage return and erase to the end of the line: the line is redrawn in place.
    std::fprintf(stderr, "\r%s\033[K", line.c_str());
    std::fflush(stderr);
}

} // namespace

bool Interrupted() {
    return platform::StopRequested();
}

void InstallInterruptHandler() {
    platform::InstallStopHandler();
}

tolva::TaskOutcome RunTask(const tolva::TFileCopyTask& task, bool progress, std::FILE* log,
                           std::vector<std::string>* lines) {
    const bool small = task.SmallFiles;
    std::unique_ptr<tolva::TControllerLogic> logic;
    if (small)
        logic = std::make_unique<tolva::TSimpleControllerLogic>(tolva::EngineCopiers());
    else
        logic = std::make_unique<tolva::TThreadControllerLogic>(tolva::EngineCopiers());

    bool ended = false;
    tolva::TaskOutcome outcome;
    bool lineShown = false;
    logic->OnTaskEnd = [&](const tolva::TaskOutcome& how) {
        ended = true;
        outcome = how;
    };
    logic->OnLogMessage = [&](const std::string& line) {
        // Erases the progress line first, since the log may go to the same terminal and its text
        // would otherwise start on that line.
        if (lineShown) {
            std::fputs("\r\033[K", stderr);
            lineShown = false;
        }
        std::fprintf(log, "%s\n", line.c_str());
        std::fflush(log);
        if (lines && !line.empty() && line != ".")
            lines->push_back(line);
    };
    // The callbacks are set before the task starts, so that no log line is lost and an early end
    // is noticed; the loop below has no other way out.
    logic->SetTask(task);
    logic->Start();

    bool cancelSent = false;
    int64_t lastDraw = 0;
    while (!ended) {
        if (Interrupted() && !cancelSent) {
            // Sent once, however often Ctrl+C comes. The loop goes on until the logic reports its
            // end, so that the outcome is the real one.
            logic->ButtonClick();
            cancelSent = true;
        }
        logic->PanelWnd()->WaitForMessage(100);
        logic->PanelWnd()->Dispatch();
        const int64_t now = platform::TickCountMs();
        // ended is tested again because it may have been set since the loop condition was checked.
        // Redraws are at least 200 ms apart.
        if (progress && !ended && now - lastDraw >= 200) {
            DrawProgress(ProgressLine(*logic, small));
            lineShown = true;
            lastDraw = now;
        }
    }
    if (progress && lineShown)
        std::fputs("\r\033[K", stderr);
    return outcome;
}

} // namespace tolvacopy
