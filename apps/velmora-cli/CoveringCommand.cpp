// velmora-cli covering LON LAT [--recursive] DIR...

#ifdef VELMORA_HAVE_GEO

#include "CliCommand.h"
#include "CommandRows.h"
#include "RowText.h"
#include "geo/PlaceText.h"
#include "operations/geo/CollectionFootprints.h"

#include <cstdio>

namespace velmora::cli {

int RunCovering(const std::vector<std::string>& args) {
    // The place comes first and may be negative ("-3.5"), so this command reads its few options itself: an
    // argument is an option only when it starts with "--".
    bool recursive = false, optionsEnded = false;
    std::vector<std::string> positional;
    for (const auto& a : args) {
        if (!optionsEnded && a == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && a == "--recursive") {
            recursive = true;
        } else if (!optionsEnded && a.size() > 1 && a[0] == '-' && a[1] != '.' &&
                   !(a[1] >= '0' && a[1] <= '9')) {
            ReportError("covering: unknown option " + a + " (see velmora-cli covering --help)");
            return ExitUsage;
        } else {
            positional.push_back(a);
        }
    }
    if (positional.size() < 3) {
        ReportError("covering: LON, LAT and a DIR are needed (see velmora-cli covering --help)");
        return ExitUsage;
    }
    const auto lon = geo::ParseAngle(positional[0], geo::TAxis::Longitude);
    const auto lat = geo::ParseAngle(positional[1], geo::TAxis::Latitude);
    if (!lon || !lat) {
        ReportError("covering: '" + positional[!lon ? 0 : 1] + "' is not a " +
                    (!lon ? "longitude" : "latitude") + " (see velmora-cli covering --help)");
        return ExitUsage;
    }
    const std::vector<std::string> dirs(positional.begin() + 2, positional.end());

    auto loaded = LoadMarkedRows(dirs, recursive);
    const auto footprints = ComputeCollectionFootprints(loaded.Rows, MaxFitPixels());
    std::string out;
    AppendHeaderLine(out);
    for (uint32_t i : CoveringMaps(footprints, {*lon, *lat}))
        AppendRowLine(out, footprints.Rows[i]->Texts);
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);

    size_t unplaced = 0;
    for (const auto& f : footprints.Footprints)
        unplaced += f.ok() ? 0 : 1;
    if (unplaced > 0)
        std::fprintf(stderr, "velmora-cli: covering: %zu map(s) could not be placed and were not searched\n",
                     unplaced);
    return loaded.AnyFailed ? ExitFailed : ExitOk;
}

} // namespace velmora::cli

#endif
