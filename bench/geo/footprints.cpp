// bench_footprints [N]: computes the footprints of N maps (20000 by default), made in memory from the real
// fixture files that can be placed (six projections, four datums), and prints maps per second:
//   shared   one reference cache for the run, as a command over a collection uses it;
//   distinct every map with a projection of its own (a central meridian per map), so that every map pays
//            for its spatial reference and its PROJ transformations (at most 2000 maps: PROJ takes some
//            25 ms a map here);
//   border   the MMPLL corners in the map's datum, as the resave computes them, with the shared cache.
// The baseline printed first is reading the lines alone.

#include "FixtureMaps.h"
#include "geo/BorderCorners.h"
#include "geo/CalibrationPoints.h"
#include "geo/Footprint.h"
#include "mapfiles/MapItem.h"
#include "mapfiles/Utils.h"
#include "operations/PlacingSettings.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A map of the template with the "Projection Setup" line's central meridian moved by a per-map amount.
std::string WithOwnMeridian(const std::string& bytes, long index) {
    const std::string key = "Projection Setup,";
    auto at = bytes.find(key);
    if (at == std::string::npos)
        return bytes;
    auto end = bytes.find_first_of("\r\n", at);
    const mapfiles::TFields f = mapfiles::SplitByComma(bytes.substr(at, end - at));
    if (f.size() < 3)
        return bytes;
    std::string line = "Projection Setup," + f[1] + "," +
                       std::to_string(std::atof(f[2].c_str()) + static_cast<double>(index % 100000) * 1e-7);
    for (std::size_t i = 3; i < f.size(); ++i)
        line += "," + f[i];
    return bytes.substr(0, at) + line + bytes.substr(end);
}

struct TRun {
    long placed = 0, failed = 0;
    double seconds = 0;
};

template <class F> TRun Time(const std::vector<mapfiles::TItemData>& maps, F&& compute) {
    TRun run;
    const auto start = Clock::now();
    for (const auto& m : maps)
        compute(m) ? ++run.placed : ++run.failed;
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return run;
}

void Print(const char* name, const TRun& run) {
    std::printf("%-9s %7ld maps placed, %ld not, %8.3f s, %10.0f maps/s\n", name, run.placed, run.failed,
                run.seconds, static_cast<double>(run.placed + run.failed) / run.seconds);
}

} // namespace

int main(int argc, char** argv) {
    const long count = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 20000;
    if (count <= 0) {
        std::fprintf(stderr, "Usage: bench_footprints [N]\n");
        return 2;
    }
    auto shared = benchmaps::MakeMaps(count);
    auto distinct = benchmaps::MakeMaps(std::min(count, 2000L), WithOwnMeridian);

    Print("lines", Time(shared, [](const mapfiles::TItemData& m) {
              return !geo::ReadCalibrationPoints(m.Lines).empty();
          }));
    geo::TReferenceCache cache;
    Print("shared", Time(shared, [&](const mapfiles::TItemData& m) {
              return geo::ComputeFootprint(m, cache, velmora::DefaultMaxFitPixels).ok();
          }));
    geo::TReferenceCache cold;
    Print("distinct", Time(distinct, [&](const mapfiles::TItemData& m) {
              return geo::ComputeFootprint(m, cold, velmora::DefaultMaxFitPixels).ok();
          }));
    geo::TReferenceCache border;
    Print("border", Time(shared, [&](const mapfiles::TItemData& m) {
              return geo::BorderLonLats(m, border, velmora::DefaultMaxFitPixels).ok();
          }));
    return 0;
}
