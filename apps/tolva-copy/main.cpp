// tolva-copy [options] SOURCE... DESTDIR
// tolva-copy [options] --pairs FILE
// The copy engine from the command line: the same validation, planning, copiers and panel logic as
// the main program, with a progress line instead of panels.

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "ConsoleTask.h"
#include "CopyArgs.h"
#include "engine/planning/Planning.h"
#include "engine/progress/ProgressTexts.h"
#include "engine/settings/EngineSettings.h"
#include "engine/tasks/Validation.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/RawFile.h"

namespace {

constexpr int ExitOk = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;
constexpr int ExitCanceled = 130; // as a shell reports a program ended by Ctrl+C

/// Turns the planned profile into the one the user asked for.
void ForceMode(tolva::TFileCopyTask& task, tolvacopy::ForcedMode mode) {
    using tolvacopy::ForcedMode;
    auto& p = task.Profile;
    switch (mode) {
    case ForcedMode::None:
    case ForcedMode::Small:
        return;
    case ForcedMode::Single:
        p.Mode = 0;
        p.BlockCount = 1;
        p.UseM2 = 0;
        return;
    case ForcedMode::M:
    case ForcedMode::M2:
        p.Mode = 1;
        p.UseM2 = mode == ForcedMode::M2 ? 1 : 0;
        // A task planned for one buffer gets a ring of that buffer's size.
        if (p.BlockCount < 2)
            p.BlockCount = task.Settings.ctMinBlocks > 1 ? task.Settings.ctMinBlocks : 2;
        return;
    }
}

const char* CopierName(const tolva::TFileCopyTask& task) {
    if (task.SmallFiles)
        return "small files";
    if (task.Profile.Mode == 0)
        return "single thread";
    return task.Profile.UseM2 == 1 ? "blocks M2" : "blocks M";
}

} // namespace

int main(int argc, char** argv) {
    using namespace tolvacopy;
    // First of all: a stop that comes while a long list is read, walked, validated or planned must cancel
    // as one during the copy does, not end the program with the signal's own code.
    InstallInterruptHandler();
    const auto canceled = [] {
        std::fprintf(stderr, "tolva-copy: canceled\n");
        return ExitCanceled;
    };
    CopyArgs args;
    if (auto exit = ParseArgs(platform::ProgramArguments(argc, argv), args))
        return *exit;
    std::string error;

    tolva::EngineSettings settings = tolva::ReadTolvaSettings(tolva::TolvaSettingsFileName());
    if (args.Planner)
        settings.ctPlanner = *args.Planner;
    if (args.NoPreserve)
        settings.ctPreserve = tolva::KeptWithout(settings.ctPreserve, *args.NoPreserve);

    CopyPlan plan;
    if (!args.PairsFile.empty()) {
        if (!ReadPairsFile(args.PairsFile, plan, error)) {
            std::fprintf(stderr, "tolva-copy: %s\n", error.c_str());
            return ExitUsage;
        }
    } else {
        plan = ExpandSources(args.Sources, args.DestDir, Interrupted);
    }
    if (plan.Cancelled || Interrupted())
        return canceled();
    for (const auto& s : plan.Skipped)
        std::fprintf(stderr, "tolva-copy: skipped (not a file or folder): %s\n", s.c_str());
    for (const auto& s : plan.Unreadable)
        std::fprintf(stderr, "tolva-copy: cannot read folder %s\n", s.c_str());

    // Validation forms the small-files task from ctDontLessThan: every file goes there for --mode
    // small, none for a forced block or single-thread copier.
    tolva::TValidation validation;
    validation.Sources = plan.Sources;
    validation.Dests = plan.Dests;
    validation.Settings = settings;
    if (args.Mode == ForcedMode::Small) {
        validation.Settings.ctDontLessThan = INT32_MAX;
        // Only the classic plan forms a small-files task.
        validation.Settings.ctPlanner = tolva::kPlannerClassic;
    }
    validation.NoSmallFilesTask = args.Mode != ForcedMode::None && args.Mode != ForcedMode::Small;
    for (const auto& [source, dest] : plan.Trees)
        validation.Folders.push_back({source, dest});
    validation.CancelRequested = Interrupted;
    tolva::TValidated validated = tolva::ValidateFileLists(validation);
    if (validated.Cancelled || Interrupted())
        return canceled();
    if (!validated.Ok) {
        std::fprintf(stderr, "tolva-copy: %s\n",
                     validated.Error.empty() ? "a source is its own destination" : validated.Error.c_str());
        // A file the copy may not write is a refusal of the copy; the rest are lists that make no sense.
        return validated.FileRefused ? ExitFailed : ExitUsage;
    }
    std::vector<tolva::TFileCopyTask> tasks = std::move(validated.Tasks);

    for (size_t i = 0; i < tasks.size(); ++i) {
        if (Interrupted())
            return canceled();
        std::vector<std::string> report;
        const bool planned = tolva::BuildProfile(tasks[i], report);
        if (args.Verbose || !planned) {
            std::FILE* to = planned ? stdout : stderr;
            std::fprintf(to, "Task %zu: %s files, %s\n", i + 1,
                         tolva::FormatCount(static_cast<int64_t>(tasks[i].FileList.size())).c_str(),
                         tolva::FormatSize(tasks[i].TotalSize).c_str());
            for (const auto& line : report)
                std::fprintf(to, "  %s\n", line.c_str());
        }
        if (!planned) {
            std::fprintf(stderr, "tolva-copy: task %zu cannot be copied as planned\n", i + 1);
            return ExitFailed;
        }
        ForceMode(tasks[i], args.Mode);
        if (args.Verify)
            tasks[i].Profile.Verify = true;
        // A forced copier gets memory that planning did not choose: it must still fit the machine.
        if (std::vector<std::string> why; !tolva::ProfileCanRun(tasks[i], why)) {
            for (const auto& line : why)
                std::fprintf(stderr, "  %s\n", line.c_str());
            std::fprintf(stderr, "tolva-copy: task %zu cannot be copied as planned\n", i + 1);
            return ExitFailed;
        }
        if (args.Verbose)
            std::printf("  Copier: %s\n", CopierName(tasks[i]));
    }

    for (const auto& folder : plan.Folders) {
        if (Interrupted())
            return canceled();
        if (!platform::MakeDirs(folder)) {
            std::fprintf(stderr, "tolva-copy: cannot create folder %s\n", folder.c_str());
            return ExitFailed;
        }
    }

    const bool progress = platform::StderrIsTerminal();
    const int64_t started = platform::TickCountMs();
    int64_t copiedBytes = 0;
    size_t copiedFiles = 0;
    for (size_t i = 0; i < tasks.size(); ++i) {
        // A cancel that came after a task had completed stops before the next one; after the last
        // one there is nothing left to cancel and the copy is complete.
        if (Interrupted())
            return canceled();
        std::vector<std::string> lines;
        const tolva::TaskOutcome outcome = RunTask(tasks[i], progress, stdout, &lines);
        // Copies that stand without an attribute are told where a script that keeps only stderr sees them.
        for (const auto& warning : outcome.Warnings)
            std::fprintf(stderr, "tolva-copy: %s\n", warning.c_str());
        if (outcome.Cancelled())
            return canceled();
        if (!outcome.Done()) {
            std::fprintf(stderr, "tolva-copy: task %zu failed\n", i + 1);
            // What failed, on which file and why, where a script that keeps only stderr sees it.
            for (const auto& line : lines)
                if (std::find(outcome.Warnings.begin(), outcome.Warnings.end(), line) ==
                    outcome.Warnings.end())
                    std::fprintf(stderr, "tolva-copy: %s\n", line.c_str());
            return ExitFailed;
        }
        copiedBytes += tasks[i].TotalSize;
        copiedFiles += tasks[i].FileList.size() + tasks[i].HardLinks.size();
    }
    const int64_t elapsed = platform::TickCountMs() - started;
    if (!plan.Unreadable.empty()) {
        std::fprintf(stderr, "tolva-copy: %zu folder(s) could not be read; what they hold was not copied\n",
                     plan.Unreadable.size());
        return ExitFailed;
    }
    if (args.Verbose || progress)
        std::printf("Copied %s files, %s in %s (%s)\n",
                    tolva::FormatCount(static_cast<int64_t>(copiedFiles)).c_str(),
                    tolva::FormatSize(copiedBytes).c_str(), tolva::FormatDuration(elapsed).c_str(),
                    tolva::FormatSpeed(copiedBytes, elapsed).c_str());
    return ExitOk;
}
