// velmora-cli export --format cog|mbtiles|gpkg|kmz|vrt --to DEST [options] [--recursive] DIR...
// velmora-cli export --format ... --estimate [options] [--recursive] DIR...

#ifdef VELMORA_HAVE_GEO

#include "CliCommand.h"
#include "CommandRows.h"
#include "geo/ExportEstimate.h"
#include "geo/MapExport.h"
#include "operations/geo/MapExportRows.h"
#include "platform/Console.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <optional>

namespace velmora::cli {
namespace {

// A whole number option within its range, or no value.
std::optional<int> IntOption(const args::TArgs& given, const char* name, int low, int high) {
    const std::string text = given.Value(name);
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < low || value > high)
        return std::nullopt;
    return static_cast<int>(value);
}

// The options that take a whole number, with the range each accepts.
struct TNumberOption {
    const char* Name;
    int Low, High;
    int geo::TExportOptions::*Field;
};
constexpr TNumberOption NumberOptions[] = {
    {"--epsg", 1024, 999999, &geo::TExportOptions::Epsg},
    {"--quality", 1, 100, &geo::TExportOptions::JpegQuality},
    {"--min-zoom", 0, 24, &geo::TExportOptions::MinZoom},
    {"--max-zoom", 0, 24, &geo::TExportOptions::MaxZoom},
    {"--warp-memory-mb", 16, 65536, &geo::TExportOptions::WarpMemoryMB},
};

// Redraws one progress line on a terminal; elsewhere says nothing, so that a log holds only the map lines.
class TProgressLine {
public:
    void Show(double done) {
        if (!terminal_)
            return;
        const int percent = static_cast<int>(std::floor(done * 100));
        if (percent == shown_)
            return;
        shown_ = percent;
        std::fprintf(stderr, "\rExporting: %3d%%\x1b[K", percent);
        std::fflush(stderr);
    }
    void Clear() {
        if (terminal_ && shown_ >= 0)
            std::fprintf(stderr, "\r\x1b[K");
        shown_ = -1;
    }

private:
    bool terminal_ = platform::StderrIsTerminal();
    int shown_ = -1;
};

} // namespace

int RunExport(const std::vector<std::string>& args) {
    std::vector<args::TOptionSpec> specs = {{"--format", "", "FORMAT", ""},  {"--to", "", "DEST", ""},
                                            {"--recursive", "", "", ""},     {"--whole-image", "", "", ""},
                                            {"--tiles", "", "jpeg|png", ""}, {"--jpeg", "", "", ""},
                                            {"--cache-mb", "", "MB", ""},    {"--estimate", "", "", ""}};
    for (const auto& n : NumberOptions)
        specs.push_back({n.Name, "", "N", ""});
    args::TArgs given;
    std::string error;
    if (!args::ParseOptions(specs, args, given, error)) {
        ReportError("export: " + error + " (see velmora-cli export --help)");
        return ExitUsage;
    }
    geo::TExportOptions options;
    const std::string to = given.Value("--to");
    const bool estimateOnly = given.Has("--estimate");
    if (!geo::ParseFormatName(given.Value("--format"), options.Format) || (to.empty() && !estimateOnly) ||
        given.Positional.empty()) {
        ReportError(
            "export: --format cog|mbtiles|gpkg|kmz|vrt, --to DEST and a DIR are needed (see velmora-cli "
            "export --help)");
        return ExitUsage;
    }
    for (const auto& n : NumberOptions) {
        if (!given.Has(n.Name))
            continue;
        const auto value = IntOption(given, n.Name, n.Low, n.High);
        if (!value) {
            ReportError("export: " + std::string(n.Name) + " takes a whole number from " +
                        std::to_string(n.Low) + " to " + std::to_string(n.High));
            return ExitUsage;
        }
        options.*n.Field = *value;
    }
    if (given.Has("--cache-mb")) {
        const auto mb = IntOption(given, "--cache-mb", 16, 1 << 20);
        if (!mb) {
            ReportError("export: --cache-mb takes a whole number of at least 16");
            return ExitUsage;
        }
        options.CacheBytes = int64_t{*mb} << 20;
    }
    if (given.Has("--tiles")) {
        const std::string tiles = given.Value("--tiles");
        if (tiles != "jpeg" && tiles != "png") {
            ReportError("export: --tiles is jpeg or png");
            return ExitUsage;
        }
        options.Tiles = tiles == "png" ? geo::TTileImage::Png : geo::TTileImage::Jpeg;
    }
    options.KeepWholeImage = given.Has("--whole-image");
    options.LossyCog = given.Has("--jpeg");
    options.MaxFitPixels = MaxFitPixels();

    auto loaded = LoadMarkedRows(given.Positional, given.Has("--recursive"));
    const TExportRows marked(loaded.Rows);
    const auto& maps = marked.Maps();
    if (maps.empty()) {
        ReportError("export: no map found");
        return ExitFailed;
    }

    if (estimateOnly) {
        const auto e = geo::EstimateExport(geo::SurveyExport(maps, options.MaxFitPixels), options);
        std::printf("Maps: %zu of %zu; files: %lld; tiles: %lld; pixels: %lld; bytes: %lld; seconds: %.1f",
                    e.Placed, maps.size(), static_cast<long long>(e.Files), static_cast<long long>(e.Tiles),
                    static_cast<long long>(e.Pixels), static_cast<long long>(e.Bytes), e.Seconds);
        if (geo::WritesOneFile(options.Format) && e.Placed > 0)
            std::printf("; zoom: %d to %d", e.MinZoom, e.MaxZoom);
        std::printf("\n");
        return loaded.AnyFailed ? ExitFailed : ExitOk;
    }

    platform::InstallStopHandler();
    std::atomic<bool> cancel{false};
    TProgressLine progress;
    geo::TExportEvents events;
    events.Cancel = &cancel;
    events.Log = [&](const std::string& line) {
        progress.Clear();
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    };
    events.Progress = [&](double done) {
        if (platform::StopRequested())
            cancel = true;
        progress.Show(done);
    };
    auto exported = geo::ExportMaps(maps, to, options, events);
    progress.Clear();
    if (!exported) {
        ReportError("export: " + platform::Describe(exported.error()));
        return ExitFailed;
    }
    std::printf("Exported: %zu, skipped: %zu\n", exported.value().Exported, exported.value().Skipped);
    return loaded.AnyFailed || exported.value().Skipped > 0 ? ExitFailed : ExitOk;
}

} // namespace velmora::cli

#endif
