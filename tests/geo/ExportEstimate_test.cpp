// The estimate against what the export then writes: for small collections of real fixture maps and maps
// calibrated by hand at other scales, the tiles a tile set holds at each level (read with SQLite), the KMZ's
// overlays and files, the COGs' pixels.

#include "ExportFixtures.h"
#include "GeoFixtures.h"
#include "geo/ExportEstimate.h"
#include "geo/Footprint.h"
#include "geo/MapExport.h"
#include "operations/PlacingSettings.h"
#include "support/TempDir.h"

#include <cpl_vsi.h>
#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>

namespace {

using namespace testsupport;
namespace fs = std::filesystem;

const std::string Fixtures = VELMORA_FIXTURES_DIR;

// Maps with their images, as the export takes them.
struct TCollection {
    std::deque<mapfiles::TItemData> Items;
    std::vector<geo::TExportMap> Maps;

    void Add(mapfiles::TItemData item, std::string image) {
        Items.push_back(std::move(item));
        Maps.push_back({&Items.back(), nullptr, std::move(image)});
    }
    void AddFixture(const std::string& name, const std::string& image) {
        Add(ReadMap(Fixtures + "/maps/" + name), Fixtures + "/maps/" + image);
    }
};

// A map of 120x120 pixels in latitude and longitude round the middle of the footprint of item, its sides
// share times the footprint's: a plan inside the map (share < 1) or a sheet round it (share > 1).
mapfiles::TItemData AroundMap(const std::string& name, const mapfiles::TItemData& item, double share) {
    geo::TReferenceCache references;
    auto footprint = geo::ComputeFootprint(item, references, velmora::DefaultMaxFitPixels);
    EXPECT_TRUE(footprint) << name;
    double west = 180, east = -180, south = 90, north = -90;
    for (const auto& c : footprint ? footprint.value().Corners : std::vector<geo::TLonLat>{}) {
        west = std::min(west, c.Lon);
        east = std::max(east, c.Lon);
        south = std::min(south, c.Lat);
        north = std::max(north, c.Lat);
    }
    const double lon = (west + east) / 2, lat = (south + north) / 2;
    const double halfLon = (east - west) / 2 * share, halfLat = (north - south) / 2 * share;
    return LonLatMap(name, 120, 120, lon - halfLon, lat + halfLat, lon + halfLon, lat - halfLat);
}

// The tiles of a tile set at each zoom level, as its file holds them.
std::map<int, int64_t> StoredTiles(const std::string& path, geo::TExportFormat format) {
    std::map<int, int64_t> tiles;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot open " << path;
        sqlite3_close(db);
        return tiles;
    }
    auto query = [&](const std::string& sql, const std::function<void(sqlite3_stmt*)>& row) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
            ADD_FAILURE() << sqlite3_errmsg(db) << ": " << sql;
        while (statement && sqlite3_step(statement) == SQLITE_ROW)
            row(statement);
        sqlite3_finalize(statement);
    };
    std::string table = "tiles";
    if (format == geo::TExportFormat::Gpkg)
        query("SELECT table_name FROM gpkg_contents WHERE data_type = 'tiles'",
              [&](sqlite3_stmt* s) { table = reinterpret_cast<const char*>(sqlite3_column_text(s, 0)); });
    query("SELECT zoom_level, COUNT(*) FROM \"" + table + "\" GROUP BY zoom_level",
          [&](sqlite3_stmt* s) { tiles[sqlite3_column_int(s, 0)] = sqlite3_column_int64(s, 1); });
    sqlite3_close(db);
    return tiles;
}

// The estimate's tiles at each level that has any.
std::map<int, int64_t> EstimatedTiles(const geo::TExportEstimate& estimate) {
    std::map<int, int64_t> tiles;
    for (size_t i = 0; i < estimate.LevelTiles.size(); ++i)
        if (estimate.LevelTiles[i] > 0)
            tiles[estimate.MinZoom + static_cast<int>(i)] = estimate.LevelTiles[i];
    return tiles;
}

// What a folder of KMZ files holds: the files and the overlays in them.
struct TKmzCount {
    int64_t Files = 0, Overlays = 0;
};
TKmzCount CountKmz(const std::string& folder) {
    TKmzCount count;
    for (const auto& e : fs::directory_iterator(folder)) {
        if (e.path().extension() != ".kmz")
            continue;
        ++count.Files;
        char** names = VSIReadDir(("/vsizip/" + e.path().string() + "/files").c_str());
        count.Overlays += CSLCount(names);
        CSLDestroy(names);
    }
    return count;
}

// The COGs' pixels at full resolution, and the files.
struct TCogCount {
    int64_t Files = 0, Pixels = 0;
};
TCogCount CountCogs(const std::string& folder) {
    TCogCount count;
    for (const auto& e : fs::directory_iterator(folder)) {
        auto cog = OpenRaster(e.path().string());
        if (!cog)
            continue;
        ++count.Files;
        count.Pixels += int64_t{cog->GetRasterXSize()} * cog->GetRasterYSize();
    }
    return count;
}

// For every collection and format, the estimate worked out from one survey counts what the export writes:
// a tile set's tiles level by level (each map from its own level up, the levels between a sheet and a
// plan deeper than it holding the plan's tiles only), the KMZ's overlays that show a part of the map and its
// files, the COGs' pixels. Outlines that are no rectangle in Web Mercator or in degrees (a rotated grid, a
// diamond, a border with a step) leave out the tiles of their box that they do not reach.
TEST(ExportEstimate, CountsWhatTheExportWrites) {
    TempDir images;
    const uint8_t grey[3] = {90, 90, 90}, blue[3] = {0, 0, 200};
    const std::string small = SolidImage(images, "small.png", 120, 120, blue);
    const std::string diamondImage = SolidImage(images, "diamond.png", 2000, 1000, grey);
    const std::string gridImage = SolidImage(images, "grid.png", 1000, 800, grey);
    const std::string edgeImage = SolidImage(images, "edge.png", 600, 400, grey);
    const std::string wideImage = SolidImage(images, "wide.png", 2500, 1300, grey);
    const auto diamond = [&](TCollection& c) {
        c.Add(LonLatMap("diamond", 2000, 1000, 10, 50, 12, 49,
                        TBorder{{1000, 100}, {1900, 500}, {1000, 900}, {100, 500}}),
              diamondImage);
    };
    const auto step = [&](TCollection& c) {
        c.Add(LonLatMap("wide", 2500, 1300, 20, 41.3, 22.5, 40,
                        TBorder{{0, 0}, {800, 0}, {800, 1100}, {2500, 1100}, {2500, 1300}, {0, 1300}}),
              wideImage);
    };

    struct Case {
        const char* name;
        std::function<void(TCollection&)> make;
        bool wholeImage = false;
        int deepestBelowMaps = 0; // a deepest level chosen this many above the maps' deepest
    };
    const std::vector<Case> cases = {
        {"a real map in Mercator", [](TCollection& c) { c.AddFixture("gt-ozi/mer.map", "gt-ozi/mer.jpg"); }},
        {"a UTM map with a plan inside it, deeper",
         [&](TCollection& c) {
             c.AddFixture("gt-ozi/utm11-nad27.map", "gt-ozi/utm11-nad27.jpg");
             c.Add(AroundMap("plan", c.Items.front(), 0.08), small);
         }},
        {"a conic map inside a sheet of a smaller scale",
         [&](TCollection& c) {
             c.AddFixture("gt-ozi/lcc-2.map", "gt-ozi/lcc-2.jpg");
             c.Add(AroundMap("sheet", c.Items.front(), 6), small);
         }},
        {"a transverse Mercator map on Pulkovo 1942 and a plan, the deepest level chosen above the plan's",
         [&](TCollection& c) {
             c.AddFixture("gt-ozi/gk5-pul42.map", "gt-ozi/gk5-pul42.jpg");
             c.Add(AroundMap("plan", c.Items.front(), 0.1), small);
         },
         false, 2},
        {"a UTM map far from its zone's meridian, turned against the tile grid",
         [&](TCollection& c) {
             auto grid = GridMap("WGS 84", "(UTM) Universal Transverse Mercator",
                                 "Projection Setup,,,,,,,,,,", 250000, 5600000, "33");
             grid.MapFileName = "grid.map";
             c.Add(std::move(grid), gridImage);
         }},
        {"a sheet and a town plan six levels deeper",
         [&](TCollection& c) {
             c.Add(LonLatMap("sheet", 120, 120, 20.0, 52.0, 22.0, 50.0), small);
             c.Add(LonLatMap("plan", 120, 120, 21.0, 51.02, 21.02, 51.0), small);
         }},
        {"two sheets side by side",
         [&](TCollection& c) {
             c.Add(LonLatMap("west", 120, 120, 30.0, 51.0, 30.5, 50.5), small);
             c.Add(LonLatMap("east", 120, 120, 30.5, 51.0, 31.0, 50.5), small);
         }},
        {"a map that cannot be placed beside one that can",
         [](TCollection& c) {
             c.AddFixture("gt-ozi-bad/nodatum1.map", "gt-ozi/mer.jpg");
             c.AddFixture("gt-ozi/mer.map", "gt-ozi/mer.jpg");
         }},
        // Zoom 10's pixels on the equator, the border's west edge a quarter pixel west of a tile's edge: the
        // tile set's grid starts at the tile west of it, which stays empty, its pixels' centres all outside.
        {"a border a quarter pixel over a tile's edge",
         [&](TCollection& c) {
             const double pixel = 360.0 / (256 << 10), tileEdge = -180 + 600 * 256 * pixel;
             const double west = tileEdge - 100.25 * pixel;
             c.Add(LonLatMap("edge", 600, 400, west, 1, west + 600 * pixel, 1 - 400 * pixel,
                             Rectangle(100, 100, 500, 300)),
                   edgeImage);
         }},
        {"a diamond border", diamond},
        {"a diamond border, the whole image kept", diamond, true},
        {"a border with a step, wider than a KMZ overlay", step},
        {"a border with a step, the whole image kept", step, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TCollection collection;
        c.make(collection);
        const auto survey = geo::SurveyExport(collection.Maps, velmora::DefaultMaxFitPixels);
        ASSERT_FALSE(survey.Placed.empty());
        int deepest = 0;
        for (const auto& m : survey.Placed)
            deepest = std::max(deepest, m.Zoom);
        for (auto format : {geo::TExportFormat::MbTiles, geo::TExportFormat::Gpkg, geo::TExportFormat::Kmz,
                            geo::TExportFormat::Cog}) {
            SCOPED_TRACE(geo::FormatName(format));
            geo::TExportOptions options;
            options.Format = format;
            options.KeepWholeImage = c.wholeImage;
            options.MaxFitPixels = velmora::DefaultMaxFitPixels;
            if (c.deepestBelowMaps > 0)
                options.MaxZoom = deepest - c.deepestBelowMaps;
            const auto estimate = geo::EstimateExport(survey, options);

            TempDir out;
            const std::string destination =
                out.file(geo::WritesOneFile(format) ? std::string("set.") + geo::FormatName(format) : "maps");
            const auto exported = geo::ExportMaps(collection.Maps, destination, options, {});
            ASSERT_TRUE(exported) << exported.error().Text;
            EXPECT_EQ(estimate.Placed, exported.value().Exported);
            switch (format) {
            case geo::TExportFormat::MbTiles:
            case geo::TExportFormat::Gpkg:
                EXPECT_EQ(EstimatedTiles(estimate), StoredTiles(destination, format));
                EXPECT_EQ(estimate.Files, 1);
                break;
            case geo::TExportFormat::Kmz: {
                const auto kmz = CountKmz(destination);
                EXPECT_EQ(estimate.Tiles, kmz.Overlays);
                EXPECT_EQ(estimate.Files, kmz.Files);
                break;
            }
            default: {
                const auto cogs = CountCogs(destination);
                EXPECT_EQ(estimate.Pixels, cogs.Pixels);
                EXPECT_EQ(estimate.Files, cogs.Files);
            }
            }
        }
    }
}

} // namespace
