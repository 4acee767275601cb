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

    // Each map is placed and searched as soon as it is read; only the lines of the maps found are kept.
    const int maxFitPixels = MaxFitPixels();
    geo::TReferenceCache references;
    TCoveringSearch search({*lon, *lat});
    std::vector<std::string> found;
    size_t unplaced = 0;
    const bool anyFailed = ForEachMarkedRow(dirs, recursive, [&](TMapRow& row) {
        const auto footprint = geo::ComputeFootprint(row.Data, references, maxFitPixels);
        unplaced += footprint.ok() ? 0 : 1;
        if (search.Add(row, footprint))
            AppendRowLine(found.emplace_back(), row.Texts);
    });
    std::string header;
    AppendHeaderLine(header);
    std::fwrite(header.data(), 1, header.size(), stdout);
    for (size_t i : search.Order())
        std::fwrite(found[i].data(), 1, found[i].size(), stdout);
    std::fflush(stdout);

    if (unplaced > 0)
        std::fprintf(stderr, "velmora-cli: covering: %zu map(s) could not be placed and were not searched\n",
                     unplaced);
    return anyFailed ? ExitFailed : ExitOk;
}

} // namespace velmora::cli

#endif
