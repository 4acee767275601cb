// velmora-cli undo [--list] [--wait SECONDS] [--no-journal] [BATCH]

#include "CliCommand.h"
#include "CommandRows.h"
#include "StdoutHost.h"
#include "operations/Undo.h"

#include <charconv>
#include <cstdio>

namespace velmora::cli {
namespace {

std::string BatchState(const TBatch& b, const journal::TManifest& m) {
    if (!b.UndoneBy.empty())
        return "undone by " + b.UndoneBy;
    if (!m.Undoes.empty())
        return "undoes " + m.Undoes;
    return {};
}

int ListJournal(const std::vector<TBatch>& batches) {
    int exit = ExitOk;
    for (const auto& b : batches) {
        platform::Result<journal::TManifest> m = ReadManifest(b);
        if (!m) {
            ReportError(b.Name + ": " + platform::Describe(m.error()));
            exit = ExitFailed;
            continue;
        }
        std::printf("%s\t%s\t%zu\t%s\t%s\n", b.Name.c_str(), m.value().Time.c_str(), m.value().Entries.size(),
                    BatchState(b, m.value()).c_str(), m.value().Command.c_str());
    }
    return exit;
}

} // namespace

int RunUndo(const std::vector<std::string>& args) {
    std::vector<args::TOptionSpec> specs = {
        {"--list", "", "", ""}, {"--no-journal", "", "", ""}, {"--wait", "", "SECONDS", ""}};
    args::TArgs given;
    std::string error;
    if (!args::ParseOptions(specs, args, given, error) || given.Positional.size() > 1) {
        ReportError("undo: " + (error.empty() ? std::string("give at most one BATCH") : error) +
                    " (see velmora-cli undo --help)");
        return ExitUsage;
    }
    int64_t waitSeconds = TRowCommandArgs::DefaultWaitSeconds;
    if (given.Has("--wait")) {
        const std::string text = given.Value("--wait");
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), waitSeconds);
        if (ec != std::errc() || end != text.data() + text.size() || waitSeconds < 0) {
            ReportError("undo: --wait needs a number of seconds, 0 or more (see velmora-cli undo --help)");
            return ExitUsage;
        }
    }
    const std::vector<TBatch> batches = ListBatches(JournalFolder());
    if (given.Has("--list"))
        return ListJournal(batches);

    std::optional<TBatch> batch;
    if (given.Positional.empty()) {
        batch = LastUndoableBatch(batches);
        if (!batch) {
            ReportError("undo: the journal holds no batch to undo");
            return ExitFailed;
        }
    } else {
        for (const auto& b : batches)
            if (b.Name == given.Positional.front())
                batch = b;
        if (!batch) {
            ReportError("undo: no batch " + given.Positional.front() + " in the journal");
            return ExitFailed;
        }
    }
    StdoutHost host(false);
    host.UseFolders({}, waitSeconds);
    host.UseJournal(JournalCommand("undo", {batch->Name}), !given.Has("--no-journal"));
    platform::Result<TUndoSummary> undone = UndoBatch(*batch, batches, host);
    host.EndBatch(0, false);
    return !Succeeded(undone) || host.AnyFailed() ? ExitFailed : ExitOk;
}

} // namespace velmora::cli
