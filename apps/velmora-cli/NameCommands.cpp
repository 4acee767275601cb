// velmora-cli rename --by-map-name [--recursive] DIR...
// velmora-cli remove-ext [--recursive] DIR...

#include "CliCommand.h"
#include "CommandRows.h"
#include "StdoutHost.h"
#include "operations/NameOperations.h"

namespace velmora::cli {

int RunRename(const std::vector<std::string>& args) {
    // The shared parser wants a kind first; this command's only kind is given as an option.
    std::vector<std::string> withKind{"by-map-name"};
    withKind.insert(withKind.end(), args.begin(), args.end());
    TRowCommandArgs a;
    if (!ParseRowCommandArgs("rename", withKind,
                             {"--recursive", "--by-map-name", "--outside-images", "--no-journal"}, a))
        return ExitUsage;
    if (!a.Has("--by-map-name")) {
        ReportError("rename: give --by-map-name (see velmora-cli rename --help)");
        return ExitUsage;
    }
    TLoadedRows loaded = LoadMarkedRows(a.Dirs, a.Has("--recursive"));
    StdoutHost host(false, a.Has("--outside-images"));
    host.UseFolders(a.AllDirs, a.WaitSeconds);
    host.UseJournal(JournalCommand("rename", args), !a.Has("--no-journal"));
    std::vector<bool> selected;
    const bool ran = Succeeded(RenameWithMapName(loaded.Rows, selected, host, a.Dirs));
    host.EndBatch(static_cast<int>(loaded.Rows.size()));
    return !ran || loaded.AnyFailed || host.AnyFailed() ? ExitFailed : ExitOk;
}

int RunRemoveExt(const std::vector<std::string>& args) {
    std::vector<std::string> withKind{"map-name"};
    withKind.insert(withKind.end(), args.begin(), args.end());
    TRowCommandArgs a;
    if (!ParseRowCommandArgs("remove-ext", withKind, {"--recursive", "--no-journal"}, a))
        return ExitUsage;
    TLoadedRows loaded = LoadMarkedRows(a.Dirs, a.Has("--recursive"));
    StdoutHost host(false);
    host.UseFolders(a.AllDirs, a.WaitSeconds);
    host.UseJournal(JournalCommand("remove-ext", args), !a.Has("--no-journal"));
    const bool ran = Succeeded(RemoveExtFromMapName(loaded.Rows, host));
    host.EndBatch(static_cast<int>(loaded.Rows.size()));
    return !ran || loaded.AnyFailed || host.AnyFailed() ? ExitFailed : ExitOk;
}

} // namespace velmora::cli
