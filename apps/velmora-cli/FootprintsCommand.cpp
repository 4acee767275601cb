// velmora-cli footprints [--recursive] DIR... --to FILE

#ifdef VELMORA_HAVE_GEO

#include "CliCommand.h"
#include "CommandRows.h"
#include "geo/FootprintExport.h"

#include <cstdio>

namespace velmora::cli {

int RunFootprints(const std::vector<std::string>& args) {
    args::TArgs given;
    std::string error;
    if (!args::ParseOptions({{"--recursive", "", "", ""}, {"--to", "", "FILE", ""}}, args, given, error)) {
        ReportError("footprints: " + error + " (see velmora-cli footprints --help)");
        return ExitUsage;
    }
    const std::string to = given.Value("--to");
    if (to.empty() || given.Positional.empty()) {
        ReportError("footprints: a DIR and --to FILE are needed (see velmora-cli footprints --help)");
        return ExitUsage;
    }

    auto report = [](const platform::Error& e) {
        std::fprintf(stderr, "%s: %s\n", e.Path.c_str(), e.Text.c_str());
        return ExitFailed;
    };
    auto writer = geo::TFootprintWriter::Create(to);
    if (!writer)
        return report(writer.error());
    // Each map is placed and written as soon as it is read, and forgotten.
    const int maxFitPixels = MaxFitPixels();
    geo::TReferenceCache references;
    size_t written = 0, placed = 0;
    platform::Result<void> added;
    const bool anyFailed = ForEachMarkedRow(given.Positional, given.Has("--recursive"), [&](TMapRow& row) {
        if (!added)
            return;
        const auto footprint = geo::ComputeFootprint(row.Data, references, maxFitPixels);
        added = writer.value().Add({&row.Texts, &footprint});
        ++written;
        if (footprint.ok())
            ++placed;
        else
            std::fprintf(stderr, "%s: footprint not computed: %s\n", row.Data.MapFileName.c_str(),
                         footprint.error().Text.c_str());
    });
    if (!added)
        return report(added.error());
    if (auto finished = writer.value().Finish(); !finished)
        return report(finished.error());
    std::printf("Maps written: %zu, with footprints: %zu\n", written, placed);
    return anyFailed ? ExitFailed : ExitOk;
}

} // namespace velmora::cli

#endif
