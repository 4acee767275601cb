#include "engine/copiers/SmallFilesCopier.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "engine/copiers/CopierIO.h"
#include "engine/copiers/DestinationFiles.h"
#include "engine/progress/WorkerMessages.h"
#include "engine/settings/EngineSettings.h"
#include "platform/FileCopy.h"
#include "platform/FileHash.h"
#include "platform/FileSystemFlush.h"
#include "platform/Files.h"
#include "platform/RawFile.h"
#include "platform/TempFiles.h"

namespace tolva {

std::shared_ptr<TSmallFilesCopier> TSmallFilesCopier::Create(bool createSuspended,
                                                             const TFileCopyTask& task) {
    auto thread = std::make_shared<TSmallFilesCopier>(task);
    if (!createSuspended)
        thread->Start();
    return thread;
}

std::shared_ptr<TFlusher> TFlusher::Create(bool createSuspended, const TFileCopyTask& task) {
    auto thread = std::make_shared<TFlusher>(task);
    if (!createSuspended)
        thread->Start();
    return thread;
}

namespace {

// The file index of a stop that concerns no file of the list; the panel reads it as -1.
constexpr auto kNoFileIndex = static_cast<uint32_t>(-1);

// Whether the copy read back past the cache holds the bytes whose hash the source gave as it was copied;
// the error says why not when the copy could not be read (code 0 when they differ). Differences are named
// by the destination.
platform::Result<void> SameContent(const platform::TContentHash& source, const std::string& copy,
                                   const std::string& dest) {
    const auto hc = platform::HashFileContent(copy);
    if (!hc)
        return platform::Error{hc.code(), dest, hc.error().Text};
    if (!source.ok() || source.Digest() != hc.value())
        return platform::Error{0, dest, "the copy differs from its source"};
    return {};
}

} // namespace

void TSmallFilesCopier::Execute() {
    const auto& files = *Task.FileList;
    // Files of one folder follow each other in the list; the folder is tested once for all of them.
    std::string readyFolder;
    for (size_t i = 0; i < files.size(); ++i) {
        const auto index = static_cast<uint32_t>(i);
        const auto& file = files[i];
        const std::string folder = platform::PathDir(file.Dest);
        if (!folder.empty() && folder != readyFolder) {
            if (!platform::IsDirectory(folder)) {
                if (auto made = platform::MakeDirs(folder); !made) {
                    SetStopError(made.error());
                    copier::SendTo(Task.PanelWnd, TM_WORKER_STOPPED, weCreateDir, index);
                    return;
                }
            }
            // Leftovers of a killed run in this folder go before it is written again.
            std::vector<std::string> removed;
            platform::RemoveStaleTempFiles(folder, removed);
            readyFolder = folder;
        }
        // Written beside its destination and renamed over it when complete, and with verification
        // proven under its temporary name first; a source whose size changed since it was measured
        // fails, as it does in the block copiers.
        bool differs = false;
        std::optional<platform::TContentHash> sourceHash;
        std::vector<std::string> warnings;
        platform::TCopyExtras extras;
        extras.AttributeWarnings = &warnings;
        extras.Keep = Task.Settings.ctPreserve;
        if (Task.Profile.Verify)
            extras.SourceHash = &sourceHash.emplace();
        if (Task.Profile.Verify || Task.CopyWrittenHook) {
            extras.Check = [&](const std::string& tempPath) -> platform::Result<void> {
                if (Task.CopyWrittenHook)
                    Task.CopyWrittenHook(tempPath, static_cast<int>(i));
                if (!Task.Profile.Verify)
                    return {};
                auto same = SameContent(*sourceHash, tempPath, file.Dest);
                differs = !same && same.code() == 0;
                return same;
            };
        }
        const auto copied = platform::CopyFileIntoPlace(file.Source, file.Dest, file.Size, {}, false, extras);
        if (!copied) {
            SetStopError(copied.error());
            copier::SendTo(Task.PanelWnd, TM_WORKER_STOPPED, differs ? weVerify : weSmallCopy, index);
            return;
        }
        for (const auto& warning : warnings)
            NoteWarning(WarningLine(file.Dest, warning));
        if (Terminated()) {
            copier::SendTo(Task.PanelWnd, TM_WORKER_STOPPED, weTerminated, index);
            return;
        }
        // The task's links go in before its last file is reported: the task ends with that report.
        if (i + 1 == files.size() && !MakeLinks())
            return;
        copier::PostTo(Task.PanelWnd, TM_SMALL_FILE_DONE, static_cast<uint32_t>(Task.TaskId), index);
    }
}

bool TSmallFilesCopier::MakeLinks() {
    std::vector<std::string> warnings;
    const auto linked = MakeHardLinks(Task.HardLinks, Task.Settings.ctPreserve, warnings);
    for (auto& line : warnings)
        NoteWarning(std::move(line));
    if (linked)
        return true;
    SetStopError(linked.error());
    // No file of the list failed: the stop names the link by the error's path.
    copier::SendTo(Task.PanelWnd, TM_WORKER_STOPPED, weCreateWrite, kNoFileIndex);
    return false;
}

void TFlusher::Execute() {
    const auto& files = *Task.FileList;
    // Flushing file after file costs one journal commit each; thousands of small files would take
    // far longer than the copy itself. Writing each destination file system's buffers once first
    // leaves every file's own flush below with nothing to wait for, so the task is durable at about
    // the cost of one sync, and each file is still flushed and reported in order.
    // Only a head start: each file is still flushed on its own below.
    (void)FlushDestinationFileSystems(files);
    for (size_t i = 0; i < files.size(); ++i) {
        FlushFile(files[i].Dest);
        copier::PostTo(Task.PanelWnd, TM_FILE_FLUSHED, static_cast<uint32_t>(Task.TaskId),
                       static_cast<uint32_t>(i));
    }
}

} // namespace tolva
