// velmora-cli edit remove-image-path [--unsafe]|include-mm|exclude-mm|default-borders|resave [--recursive]
// [--yes] DIR...

#include "CliCommand.h"
#include "CommandRows.h"
#include "StdoutHost.h"
#include "operations/FieldEdits.h"
#ifdef VELMORA_HAVE_GEO
#include "operations/geo/CornerResave.h"
#endif

#include <map>

namespace velmora::cli {
namespace {

using TEdit = platform::Result<void> (*)(TMapRows&, ICommandHost&);

std::map<std::string, TEdit> Edits() {
    return {
        {"remove-image-path", RemoveImagePathSafely},
        {"include-mm", IncludeInMovingMap},
        {"exclude-mm", ExcludeFromMovingMap},
#ifdef VELMORA_HAVE_GEO
        // The map viewer is never at hand here: its corners are computed instead of left empty.
        {"default-borders",
         [](TMapRows& rows, ICommandHost& host) {
             return SetDefaultBordersAndCorners(rows, host, MaxFitPixels());
         }},
        {"resave",
         [](TMapRows& rows, ICommandHost& host) { return ResaveWithoutViewer(rows, host, MaxFitPixels()); }},
#else
        {"default-borders", SetDefaultBorders},
#endif
    };
}

} // namespace

int RunEdit(const std::vector<std::string>& args) {
    TRowCommandArgs a;
    if (!ParseRowCommandArgs("edit", args, {"--recursive", "--yes", "--unsafe", "--no-journal"}, a))
        return ExitUsage;
    const std::map<std::string, TEdit> edits = Edits();
    auto edit = edits.find(a.Kind);
#ifndef VELMORA_HAVE_GEO
    if (a.Kind == "resave") {
        ReportError("edit: resave: this build has no GDAL, which reads the images to resave the maps");
        return ExitFailed;
    }
#endif
    if (edit == edits.end()) {
        ReportError("edit: unknown edit '" + a.Kind + "' (see velmora-cli edit --help)");
        return ExitUsage;
    }
    TEdit run = edit->second;
    if (a.Has("--unsafe")) {
        if (run != RemoveImagePathSafely) {
            ReportError("edit: --unsafe goes with remove-image-path only");
            return ExitUsage;
        }
        run = RemoveImagePathNotSafely;
    }
    TLoadedRows loaded = LoadMarkedRows(a.Dirs, a.Has("--recursive"));
    StdoutHost host(a.Has("--yes"));
    host.UseFolders(a.AllDirs, a.WaitSeconds);
    host.UseJournal(JournalCommand("edit", args), !a.Has("--no-journal"));
    const bool ran = Succeeded(run(loaded.Rows, host));
    host.EndBatch(static_cast<int>(loaded.Rows.size()));
    return !ran || loaded.AnyFailed || host.AnyFailed() ? ExitFailed : ExitOk;
}

} // namespace velmora::cli
