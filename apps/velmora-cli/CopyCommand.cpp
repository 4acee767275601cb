// velmora-cli copy functional|flat|plain|to-image-dirs|images [--to DEST] [--recursive] [--yes] DIR...
// The images go through the copy engine when vlm.ini turns vlUseTolva on, else through the platform copy.

#include "CliCommand.h"
#include "CommandRows.h"
#include "ConsoleTask.h"
#include "StdoutHost.h"
#include "engine/settings/EngineSettings.h"
#include "operations/CheckMapsThread.h"
#include "operations/EngineCopy.h"
#include "operations/FunctionalCopy.h"
#include "operations/Journal.h"
#include "operations/MapListLoad.h"
#include "operations/PlainCopies.h"
#include "platform/AppPaths.h"
#include "platform/Console.h"
#include "platform/Files.h"
#include "platform/FolderHandle.h"
#include "platform/IniFile.h"
#include "platform/RawFile.h"

#include <cerrno>
#include <cstdio>
#include <set>
#include <thread>

namespace velmora::cli {
namespace {

// The folder dialog of the copy commands answered with the folder of --to.
class DestinationHost : public StdoutHost {
public:
    DestinationHost(bool answerYes, bool outsideFiles, std::string dest)
        : StdoutHost(answerYes, outsideFiles), dest_(std::move(dest)) {}
    std::optional<std::string> ChooseFolder(const std::string&, const std::string&) override {
        if (dest_.empty())
            return std::nullopt;
        return dest_;
    }

private:
    std::string dest_;
};

// Follows the multi-file copy on standard error: one line per file as it starts.
class ConsoleFollower : public IShellCopyFollower {
public:
    void Follow(TShellFileCopy& copy) override {
        int shown = -1;
        while (!copy.Finished()) {
            auto p = copy.Progress();
            if (p.FilesDone != shown && !p.Current.empty()) {
                shown = p.FilesDone;
                std::fprintf(stderr, "%d/%d %s\n", p.FilesDone + 1, p.FileCount, p.Current.c_str());
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
};

// Whether vlm.ini asks for the copy engine (vlUseTolva in section "main").
bool UseTolva() {
    return platform::IniFile(platform::SettingsFilePath("vlm.ini")).ReadInteger("main", "vlUseTolva", 0) != 0;
}

// The image copy through the copy engine: every task planned first, then the image directory cut from the
// marked maps, the tasks run one after another on the console, the maps checked, and the former image line
// given back to each map whose image did not arrive. True when every map finds its image.
platform::Result<bool> CopyImagesByEngine(TMapRows& rows, const TImageCopyPairs& pairs,
                                          const std::string& taskDir, ICommandHost& host) {
    const tolva::EngineSettings settings = tolva::ReadTolvaSettings(platform::SettingsFilePath("tolva.ini"));
    std::vector<tolva::TFileCopyTask> tasks;
    if (!PlanImageCopy(pairs, settings, tasks, host))
        return false;
    if (auto kept = KeepEngineTargets(pairs.Targets, host); !kept)
        return kept.error();
    platform::Result<TCutImageLines> cutLines = CutImageLines(rows, host);
    if (!cutLines)
        return cutLines.error();
    const TCutImageLines& cut = cutLines.value();
    tolvacopy::InstallInterruptHandler();
    const bool progress = platform::StderrIsTerminal();
    bool allDone = true;
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        tasks[i].TaskId = static_cast<int32_t>(i);
        const tolva::TaskOutcome outcome = tolvacopy::RunTask(tasks[i], progress, stdout);
        std::fflush(stdout);
        allDone = allDone && outcome.Done();
        // Ctrl+C stops the copy as a whole; the maps are still checked and mended below.
        if (outcome.Cancelled() || tolvacopy::Interrupted()) {
            allDone = false;
            break;
        }
    }
    const int found = TCheckMapsThread::CountMapsWithImage(cut.MapList);
    host.Log(CopyCompletionLine(0, taskDir, found, cut.MapList.size()));
    RecordEngineTargets(pairs.Targets, host);
    RestoreImageLines(cut, host);
    RereadRows(rows, false, host);
    return allDone && found == static_cast<int>(cut.MapList.size());
}

// Makes the destination with its missing parents beneath the nearest folder of it that exists; made names
// each folder made, outermost first, for the journal.
platform::Result<void> MakeDestination(const std::string& dest, std::vector<platform::TMadeFolder>& made) {
    std::string base = dest;
    while (!platform::IsDirectory(base)) {
        const std::string up = platform::PathDir(base);
        if (up.empty() || up == base)
            return platform::Error{ENOENT, dest, "no folder of its path exists"};
        base = up;
    }
    platform::Result<platform::TFolder> folder = platform::TFolder::Open(base);
    if (!folder)
        return folder.error();
    platform::Result<platform::TFolder> madeFolder =
        folder.value().MakeFolder(dest.substr(base.size()), &made);
    if (!madeFolder)
        return madeFolder.error();
    return {};
}

const std::set<std::string> NeedDestination = {"functional", "flat", "plain"};
const std::set<std::string> Kinds = {"functional", "flat", "plain", "to-image-dirs", "images"};

} // namespace

int RunCopy(const std::vector<std::string>& args) {
    TRowCommandArgs a;
    if (!ParseRowCommandArgs("copy", args, {"--recursive", "--yes", "--outside-images", "--no-journal"}, a,
                             {{"--to", "", "DEST", ""}}))
        return ExitUsage;
    if (a.Given.Count("--to") > 1 || (a.Given.Has("--to") && a.Given.Value("--to").empty())) {
        ReportError("copy: --to needs one folder (see velmora-cli copy --help)");
        return ExitUsage;
    }
    const std::string dest =
        a.Given.Has("--to") ? platform::AbsolutePath(a.Given.Value("--to")) : std::string();
    if (!Kinds.count(a.Kind)) {
        ReportError("copy: unknown copy '" + a.Kind + "' (see velmora-cli copy --help)");
        return ExitUsage;
    }
    const bool needsDest = NeedDestination.count(a.Kind) > 0;
    if (needsDest != !dest.empty()) {
        ReportError("copy: " + a.Kind + (needsDest ? " needs --to DEST" : " takes no --to") +
                    " (see velmora-cli copy --help)");
        return ExitUsage;
    }
    // A folder made here for a copy that is then refused goes again, so that a refusal leaves nothing.
    const bool destMade = needsDest && !platform::IsDirectory(dest);
    std::vector<platform::TMadeFolder> made;
    if (needsDest) {
        if (auto madeDest = MakeDestination(dest, made); !madeDest) {
            ReportError(dest + ": the folder cannot be made: " + madeDest.error().Text);
            return ExitFailed;
        }
    }

    TLoadedRows loaded = LoadMarkedRows(a.Dirs, a.Has("--recursive"));
    DestinationHost host(a.Has("--yes"), a.Has("--outside-images"), dest);
    host.UseFolders(a.AllDirs, a.WaitSeconds);
    host.UseJournal(JournalCommand("copy", args), !a.Has("--no-journal"));
    if (TJournal* journal = host.Journal()) {
        for (const auto& m : made)
            journal->FolderMade(m);
    }
    TMapRows& rows = loaded.Rows;
    std::string currentDir;
    bool done = true;
    if (a.Kind == "functional") {
        const auto update = CopyAndStay(rows, currentDir, host);
        done = Succeeded(update) && update.value() != TListUpdate::None;
    } else if (a.Kind == "flat") {
        const auto update = FlatCopyAndStay(rows, currentDir, host);
        done = Succeeded(update) && update.value() != TListUpdate::None;
    } else if (a.Kind == "plain") {
        done = Succeeded(JustCopy(rows, currentDir, host));
    } else if (a.Kind == "to-image-dirs") {
        std::vector<std::string> copies;
        const auto copied = CopyMapsToImageDirs(rows, copies, host, a.Dirs);
        done = rows.empty() || (Succeeded(copied) && copied.value());
    } else {
        bool copied = rows.empty();
        const bool engine = UseTolva();
        const auto ran = CopyImages(
            rows, host,
            [&](const TImageCopyPairs& pairs) -> platform::Result<void> {
                platform::Result<bool> result = false;
                if (engine) {
                    result = CopyImagesByEngine(rows, pairs, a.Dirs.empty() ? std::string() : a.Dirs.front(),
                                                host);
                } else {
                    ConsoleFollower follower;
                    result = CopyImagesByShell(rows, pairs, host, &follower);
                }
                if (!result)
                    return result.error();
                copied = result.value();
                return {};
            },
            a.Dirs);
        done = Succeeded(ran) && copied;
    }
    host.EndBatch(static_cast<int>(rows.size()));
    // With no map found there is nothing to refuse.
    const int exit = loaded.AnyFailed || host.AnyFailed() || (!done && !rows.empty()) ? ExitFailed : ExitOk;
    if (exit != ExitOk && destMade) {
        (void)platform::RemoveEmptyDir(dest); // only an empty folder goes
    }
    return exit;
}

} // namespace velmora::cli
