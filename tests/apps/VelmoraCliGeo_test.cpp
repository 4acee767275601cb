// velmora-cli covering and footprints on a copy of real map files.

#ifdef VELMORA_HAVE_GEO

#include "RunProgram.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

using testsupport::RunProgram;
using testsupport::TempDir;

namespace {

// The "map file" and "scale" columns of each listed map, after the caption line.
std::vector<std::pair<std::string, std::string>> FileAndScale(const testsupport::ProgramResult& r) {
    std::vector<std::pair<std::string, std::string>> rows;
    auto lines = r.OutLines();
    EXPECT_FALSE(lines.empty());
    for (size_t i = 1; i < lines.size(); ++i) {
        std::vector<std::string> f;
        size_t start = 0, tab;
        while ((tab = lines[i].find('\t', start)) != std::string::npos) {
            f.push_back(lines[i].substr(start, tab - start));
            start = tab + 1;
        }
        f.push_back(lines[i].substr(start));
        EXPECT_EQ(f.size(), 14u);
        if (f.size() == 14u)
            rows.emplace_back(f[1], f[10]);
    }
    return rows;
}

TEST(VelmoraCliCovering, MapsHoldingThePlaceComeLargestScaleFirst) {
    TempDir d;
    d.copyIn(VELMORA_FIXTURES_DIR "/maps/gt-ozi", "maps");
    std::filesystem::remove(d.file("maps/Demo1.map")); // cannot be listed: no image size
    // In California: a UTM map (256 m per pixel), an Albers map (257.5), a world map (19 km) and a world map
    // without a scale.
    const auto r = RunProgram("velmora-cli", {"covering", "-117.47", "33.76", d.file("maps")});
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    using Row = std::pair<std::string, std::string>;
    EXPECT_EQ(FileAndScale(r), (std::vector<Row>{{"utm11-nad27.map", "256.096127"},
                                                 {"ace.map", "257.500756"},
                                                 {"World.map", "18975.755534"},
                                                 {"latlon-wgs84.map", "0.000000"}}));

    // The same search in degrees and minutes with hemisphere letters, options after the place.
    const auto dm =
        RunProgram("velmora-cli", {"covering", "117d28.2W", "33 45.6N", "--recursive", d.file("maps")});
    EXPECT_EQ(FileAndScale(dm), FileAndScale(r));

    // In Venezuela: a Mercator map and the world maps.
    const auto mer = RunProgram("velmora-cli", {"covering", "--", "-69.5", "7.3", d.file("maps")});
    EXPECT_EQ(FileAndScale(mer), (std::vector<Row>{{"mer.map", "308.226548"},
                                                   {"World.map", "18975.755534"},
                                                   {"latlon-wgs84.map", "0.000000"}}));
}

// Maps across the 180th meridian are found from both sides of it and never from the other side of the earth.
// The map whose points disagree is not searched and is counted as such, until vlMaxFitPixels in vlm.ini
// allows its disagreement.
TEST(VelmoraCliCovering, MapsAcrossTheMeridianAreFoundFromBothSides) {
    TempDir d;
    d.copyIn(VELMORA_FIXTURES_DIR "/maps/hand-made", "maps");
    const std::string config = d.file("config");
    std::filesystem::create_directories(config);
    setenv("VELMORA_CONFIG_DIR", config.c_str(), 1);
    // The files found, in name order: two of the maps share a scale, and maps of one scale come in the order
    // the folder lists them.
    auto files = [&](const char* lon, const char* lat, bool anyUnplaced) {
        const auto r = RunProgram("velmora-cli", {"covering", "--", lon, lat, d.file("maps")});
        EXPECT_EQ(r.ExitCode, 0) << r.Err;
        EXPECT_EQ(r.Err.find("1 map(s) could not be placed") != std::string::npos, anyUnplaced) << r.Err;
        std::vector<std::string> names;
        for (const auto& [file, scale] : FileAndScale(r))
            names.push_back(file);
        std::sort(names.begin(), names.end());
        return names;
    };
    using Names = std::vector<std::string>;
    const Names both = {"meridian-latlon.map", "meridian-utm.map"};
    struct Case {
        const char *lon, *lat;
        Names found;
    } cases[] = {{"179.9", "59.6", both}, {"-179.9", "59.6", both}, {"180", "59.6", both},
                 {"0.1", "59.6", {}},     {"-0.1", "59.6", {}},     {"179", "59.9", {}}};
    for (const auto& c : cases)
        EXPECT_EQ(files(c.lon, c.lat, true), c.found) << c.lon << " " << c.lat;

    d.write("config/vlm.ini", "[main]\nvlMaxFitPixels=200\n");
    const auto lenient = files("179.9", "59.6", false);
    unsetenv("VELMORA_CONFIG_DIR");
    EXPECT_EQ(lenient, (Names{"bad-point.map", "meridian-latlon.map", "meridian-utm.map"}));
}

TEST(VelmoraCliCovering, WrongCommandLinesDoNothing) {
    const std::vector<std::vector<std::string>> cases = {
        {"covering"},
        {"covering", "10", "20"},              // no folder
        {"covering", "200", "20", "."},        // beyond 180 degrees
        {"covering", "10", "E20", "."},        // a longitude's letter on the latitude
        {"covering", "-x", "10", "20", "."},   // unknown option
        {"footprints", "."},                   // no --to
        {"footprints", "--to", "out.geojson"}, // no folder
    };
    for (const auto& args : cases) {
        const auto r = RunProgram("velmora-cli", args);
        EXPECT_EQ(r.ExitCode, 2) << args.size() << " " << args.back();
        EXPECT_TRUE(r.Out.empty()) << r.Out;
    }
}

TEST(VelmoraCliFootprints, WritesEveryMapAndNamesTheUnplacedOnes) {
    TempDir d;
    d.copyIn(VELMORA_FIXTURES_DIR "/maps/gt-ozi", "maps");
    std::filesystem::copy_file(VELMORA_FIXTURES_DIR "/maps/hand-made/bad-point.map",
                               d.file("maps/bad-point.map"));
    const std::string out = d.file("collection.geojson");
    const auto r = RunProgram("velmora-cli", {"footprints", d.file("maps"), "--to", out});
    // Demo1.map has no image size and cannot be listed at all: a failure of the run.
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_NE(r.Err.find("bad-point.map: footprint not computed: calibration points disagree by 161 pixels"),
              std::string::npos)
        << r.Err;
    std::ifstream in(out);
    const std::string json((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(json.find("\"map file\": \"utm11-nad27.map\""), std::string::npos);
    EXPECT_NE(json.find("\"footprint error\": \"calibration points disagree by 161 pixels"),
              std::string::npos);
    EXPECT_NE(r.Out.find("Maps written: "), std::string::npos);

    const auto refused = RunProgram("velmora-cli", {"footprints", d.file("maps"), "--to", d.file("c.shp")});
    EXPECT_EQ(refused.ExitCode, 1);
    EXPECT_NE(refused.Err.find("unknown format"), std::string::npos);
}

} // namespace

#endif
