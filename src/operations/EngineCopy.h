#pragma once

// The image copy's steps around the copy engine, shared by the main window (progress panels) and
// velmora-cli (a console run of each task): every task planned before anything changes, the image
// directory cut from the marked map files with each former line kept, the completion line, and the
// former line given back to every map whose image did not arrive. A marked row whose map file failed to
// load is skipped and named in the log (SkipRowsNotLoaded).

#include "engine/settings/EngineSettings.h"
#include "engine/tasks/CopyTask.h"
#include "operations/CommandHost.h"
#include "operations/ForwardingHost.h"
#include "operations/MapList.h"
#include "operations/PlainCopies.h"

#include <string>
#include <vector>

namespace velmora {

/// Validates the pairs into copy tasks with the settings (files below ctDontLessThan in a task of their
/// own, last) and plans every one of them. On failure logs why and returns false; nothing has been
/// changed.
bool PlanImageCopy(const TImageCopyPairs& pairs, const tolva::EngineSettings& settings,
                   std::vector<tolva::TFileCopyTask>& tasks, ICommandHost& host);

/// The marked maps of a copy and the image line each had before the copy cut its directory.
struct TCutImageLines {
    std::vector<std::string> MapList;
    std::vector<std::string> FormerImageLines;
};

/// Cuts the image directory from every marked map file, in list order, without reading the rows again,
/// logging "<map file> - image path removed" for each. When a file cannot be written, the ones already cut
/// get their former line back ("<map file> - image path restored") and its error is returned.
platform::Result<TCutImageLines> CutImageLines(TMapRows& rows, ICommandHost& host);

/// Gives the former image line back to each map whose image is not next to it, logging
/// "<map file> - image path restored" for each. A map file that cannot be written is logged, reported
/// to host.Failed, and the others are still restored.
void RestoreImageLines(const TCutImageLines& cut, ICommandHost& host);

/// The journal's side of an image copy by the engine, whose threads write beyond the write guard: every
/// target that exists is kept before the engine may replace it (a target that cannot be kept is the error:
/// the copy must not start), and what each target became is recorded once the copy is over, so that the
/// copy is undone with the maps' image lines. Nothing is kept without a journal.
platform::Result<void> KeepEngineTargets(const std::vector<std::string>& targets, ICommandHost& host);
void RecordEngineTargets(const std::vector<std::string>& targets, ICommandHost& host);

/// A host that keeps its own journal batch: a copy whose files arrive after its command returned ends its
/// batch once they have.
class TBatchHost : public TForwardingHost {
public:
    TBatchHost(ICommandHost& host, TJournal* journal) : TForwardingHost(host), journal_(journal) {}
    TJournal* Journal() override { return journal_; }

private:
    TJournal* journal_;
};

/// "File copy task k (dir)  completed. n of count ok."
std::string CopyCompletionLine(int k, const std::string& taskDir, int found, std::size_t count);

} // namespace velmora
