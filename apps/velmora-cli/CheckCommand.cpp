// velmora-cli check unique|names|map-paths|image-paths|size [--recursive] DIR...

#include "CliCommand.h"
#include "CommandRows.h"
#include "StdoutHost.h"
#include "operations/ListChecks.h"

#include <functional>
#include <map>

namespace velmora::cli {
namespace {

using TCheck = std::function<void(const TMapRows&, ICommandHost&)>;

// The window selects the rows a check points at; here the lines that name them are all there is.
std::map<std::string, TCheck> Checks() {
    return {
        {"unique", [](const TMapRows& rows, ICommandHost& host) { CheckUnique(rows, host); }},
        {"names", [](const TMapRows& rows, ICommandHost& host) { CheckMapNames(rows, host); }},
        {"map-paths",
         [](const TMapRows& rows, ICommandHost& host) { CheckMapNamesAndMapPathsAreUnique(rows, host); }},
        {"image-paths",
         [](const TMapRows& rows, ICommandHost& host) { CheckMapNamesAndImagePathsAreUnique(rows, host); }},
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
