// velmora-cli rename --by-map-name [--recursive] DIR...
// velmora-cli remove-ext [--recursive] DIR...

#include "CliCommand.h"
#include "CommandRows.h"
#include "StdoutHost.h"
#include "operations/NameOperations.h"

#include <cstdio>

namespace velmora::cli {

int RunRename(const std::vector<std::string>& args) {
    // The shared parser wants a kind first; this command's only kind is given as an option.
    std::vector<std::string> withKind{"by-map-name"};
    withKind.insert(withKind.end(), args.begin(), args.end());
    TRowCommandArgs a;
    if (!ParseRowCommandArgs("rename", withKind, {"--recursive", "--by-map-name"}, a))
        return ExitUsage;
    if (!a.Has("--by-map-name")) {
        ReportError("rename: give --by-map-name (see velmora-cli rename --help)");
        return ExitUsage;
    }
    TLoadedRows loaded = LoadMarkedRows(a.Dirs, a.Has("--recursive"));
    StdoutHost host(false);
    std::vector<bool> selected;
    RenameWithMapName(loaded.Rows, selected, host);
    std::fflush(stdout);
    bool unusable = false;
    for (std::size_t i = 0; i < selected.size(); ++i) {
        if (!selected[i])
            continue;
        unusable = true;
        const auto& row = *loaded.Rows[i];
        std::fprintf(stderr, "%s: map name \"%s\" cannot be a file name\n", row.Data.MapFileName.c_str(),
                     row.Texts[mapfiles::colMapName].c_str());
    }
    return loaded.AnyFailed || unusable ? ExitFailed : ExitOk;
}

int RunRemoveExt(const std::vector<std::string>& args) {
    std::vector<std::string> withKind{"map-name"};
    withKind.insert(withKind.end(), args.begin(), args.end());
    TRowCommandArgs a;
    if (!ParseRowCommandArgs("remove-ext", withKind, {"--recursive"}, a))
        return ExitUsage;
    TLoadedRows loaded = LoadMarkedRows(a.Dirs, a.Has("--recursive"));
    StdoutHost host(false);
    RemoveExtFromMapName(loaded.Rows, host);
    return loaded.AnyFailed ? ExitFailed : ExitOk;
}

} // namespace velmora::cli
