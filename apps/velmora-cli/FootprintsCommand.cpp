// velmora-cli footprints [--recursive] DIR... --to FILE

#ifdef VELMORA_HAVE_GEO

#include "CliCommand.h"
#include "CommandRows.h"
#include "operations/geo/CollectionFootprints.h"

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

    auto loaded = LoadMarkedRows(given.Positional, given.Has("--recursive"));
    const auto footprints = ComputeCollectionFootprints(loaded.Rows, MaxFitPixels());
    if (auto written = ExportFootprints(footprints, to); !written) {
        std::fprintf(stderr, "%s: %s\n", written.error().Path.c_str(), written.error().Text.c_str());
        return ExitFailed;
    }
    size_t placed = 0;
    for (size_t i = 0; i < loaded.Rows.size(); ++i) {
        const auto& f = footprints.Footprints[i];
        if (f.ok())
            ++placed;
        else
            std::fprintf(stderr, "%s: footprint not computed: %s\n", loaded.Rows[i]->Data.MapFileName.c_str(),
                         f.error().Text.c_str());
    }
    std::printf("Maps written: %zu, with footprints: %zu\n", loaded.Rows.size(), placed);
    return loaded.AnyFailed ? ExitFailed : ExitOk;
}

} // namespace velmora::cli

#endif
