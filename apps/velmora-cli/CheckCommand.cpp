// velmora-cli check unique|names|map-paths|image-paths|size [--recursive] DIR...

#include "CliCommand.h"
#include "CommandRows.h"
#include "StdoutHost.h"
#include "mapfiles/MapItem.h"
#include "operations/ListChecks.h"

#include <cstdio>
#include <map>

namespace velmora::cli {
namespace {

using TCheck = void (*)(const TMapRows&, ICommandHost&);

// The window's selection of failing rows has no place on a command line: the maps are named instead.
void CheckNames(const TMapRows& rows, ICommandHost& host) {
    auto selected = CheckMapNames(rows, host);
    std::fflush(stdout);
    for (std::size_t i = 0; i < selected.size(); ++i) {
        if (selected[i])
            std::fprintf(stderr, "%s: map name \"%s\" cannot be a file name\n",
                         rows[i]->Data.MapFileName.c_str(), rows[i]->Texts[mapfiles::colMapName].c_str());
    }
}

std::map<std::string, TCheck> Checks() {
    return {
        {"unique", CheckUnique},
        {"names", CheckNames},
        {"map-paths", CheckMapNamesAndMapPathsAreUnique},
        {"image-paths", CheckMapNamesAndImagePathsAreUnique},
        {"size", CalcImagesSize},
    };
}

} // namespace

int RunCheck(const std::vector<std::string>& args) {
    TRowCommandArgs a;
    if (!ParseRowCommandArgs("check", args, {"--recursive"}, a))
        return ExitUsage;
    const std::map<std::string, TCheck> checks = Checks();
    auto check = checks.find(a.Kind);
    if (check == checks.end()) {
        ReportError("check: unknown check '" + a.Kind + "' (see velmora-cli check --help)");
        return ExitUsage;
    }
    TLoadedRows loaded = LoadMarkedRows(a.Dirs, a.Has("--recursive"));
    StdoutHost host(false);
    check->second(loaded.Rows, host);
    return loaded.AnyFailed ? ExitFailed : ExitOk;
}

} // namespace velmora::cli
