// bench_coverage_draw [N] [WIDTH HEIGHT]: draws the coverage map of N footprints (200000 by default) into an
// offscreen image of 1280 x 800 pixels, and prints frames per second at several zooms, with what each frame
// drew (footprints as polygons, footprints as pixels) and the time to build the spatial index.
//
// The footprints are sheets of a survey over 20..60 E, 40..70 N, as a large collection has them: sheets of
// 1:25 000 to 1:1 000 000 (a few kilometres to several degrees), slightly turned as a projection turns them,
// one in 50 marked, one in 200 with its image missing, 20 selected. The baseline printed first is the world
// outline and graticule alone.

#include "gui/geo/CoverageRenderer.h"

#include <QGuiApplication>
#include <QImage>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using velmora::geoview::TCoverageRenderer;
using velmora::geoview::TFootprintState;
using velmora::geoview::TViewport;

std::vector<std::vector<geo::TLonLat>> Sheets(size_t count) {
    std::mt19937 rng(2026);
    std::uniform_real_distribution<double> lon(20, 60), lat(40, 70), turn(-0.02, 0.02), pick(0, 1);
    std::vector<std::vector<geo::TLonLat>> sheets(count);
    for (auto& s : sheets) {
        // Mostly large scales, as collections are; a few overview maps.
        const double p = pick(rng);
        const double h = p < 0.6 ? 1.0 / 12 : p < 0.9 ? 1.0 / 6 : p < 0.99 ? 1.0 / 3 : 4;
        const double w = h * 1.5;
        const double x = lon(rng), y = lat(rng), t = turn(rng);
        s = {{x, y + h}, {x + w, y + h + t * w}, {x + w + t * h, y + t * w}, {x + t * h, y}};
    }
    return sheets;
}

struct TZoom {
    const char* Name;
    geo::TLonLat Centre;
    double PixelsPerDegree;
};

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const long count = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 200000;
    const QSize size(argc > 3 ? std::atoi(argv[2]) : 1280, argc > 3 ? std::atoi(argv[3]) : 800);
    if (count <= 0 || size.isEmpty()) {
        std::fprintf(stderr, "Usage: bench_coverage_draw [N] [WIDTH HEIGHT]\n");
        return 2;
    }

    auto sheets = Sheets(static_cast<size_t>(count));
    auto start = Clock::now();
    const geo::TFootprintIndex index(std::move(sheets));
    std::printf("%ld footprints, index built in %.3f s; frames of %dx%d\n", count,
                std::chrono::duration<double>(Clock::now() - start).count(), size.width(), size.height());

    std::vector<TFootprintState> states(static_cast<size_t>(count), TFootprintState::Plain);
    for (size_t i = 0; i < states.size(); i += 50)
        states[i] = TFootprintState::Marked;
    for (size_t i = 7; i < states.size(); i += 200)
        states[i] = TFootprintState::Failed;
    for (size_t i = 11; i < states.size() && i < 11 + 20 * 997; i += 997)
        states[i] = TFootprintState::Selected;
    const auto stateOf = [&](uint32_t id) { return states[id]; };

    const TZoom zooms[] = {
        {"world", {0, 20}, 3.5},      // the whole world in the frame
        {"survey", {40, 55}, 40},     // the whole survey
        {"region", {40, 55}, 300},    // some 7 x 3 degrees
        {"district", {40, 55}, 3000}, // some 0.7 x 0.3 degrees: every sheet a polygon
    };
    QImage frame(size, QImage::Format_ARGB32_Premultiplied);
    const TCoverageRenderer renderer;
    const geo::TFootprintIndex none;
    for (bool baseline : {true, false}) {
        for (const auto& z : zooms) {
            const TViewport view(z.Centre, z.PixelsPerDegree, size);
            velmora::geoview::TRenderStats stats;
            int frames = 0;
            start = Clock::now();
            const std::clock_t cpuStart = std::clock();
            double seconds = 0;
            while (seconds < 1.0 || frames < 3) {
                QPainter painter(&frame);
                stats = renderer.Paint(painter, view, baseline ? none : index, stateOf);
                ++frames;
                seconds = std::chrono::duration<double>(Clock::now() - start).count();
            }
            // The machine may be shared: the processor time of the run says what a frame costs.
            const double cpu = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
            std::printf(
                "%-9s %-9s %7.1f frames/s %8.1f ms/frame %8.1f ms CPU/frame  polygons %7zu  as pixels %7zu\n",
                baseline ? "outline" : "coverage", z.Name, frames / seconds, 1000 * seconds / frames,
                1000 * cpu / frames, stats.Polygons, stats.Dots);
        }
    }
    return 0;
}
