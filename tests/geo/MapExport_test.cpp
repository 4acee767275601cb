// The export read back with GDAL: where the outputs lie against the maps' footprints, the cut along the
// border, the tile set's zoom levels and drawing order, the KMZ's tiles and boxes, and what a cancelled or
// failed export leaves behind.

#include "ExportFixtures.h"
#include "GeoFixtures.h"
#include "geo/Footprint.h"
#include "geo/MapExport.h"
#include "operations/PlacingSettings.h"
#include "support/TempDir.h"

#include <cpl_minixml.h>
#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <ogr_spatialref.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>

namespace {

using namespace testsupport;
namespace fs = std::filesystem;

const std::string Fixtures = VELMORA_FIXTURES_DIR;

struct TRun {
    geo::Result<geo::TExportSummary> Result = geo::Failure("not run");
    std::vector<std::string> Lines;
};

TRun Export(const std::vector<geo::TExportMap>& maps, const std::string& destination,
            geo::TExportOptions options, const std::atomic<bool>* cancel = nullptr,
            std::function<void(double)> progress = {}) {
    TRun run;
    geo::TExportEvents events;
    events.Log = [&](const std::string& line) { run.Lines.push_back(line); };
    events.Progress = std::move(progress);
    events.Cancel = cancel;
    options.MaxFitPixels = velmora::DefaultMaxFitPixels;
    run.Result = geo::ExportMaps(maps, destination, options, events);
    return run;
}

// The box of the footprint's corners in the plane of srs.
bool FootprintBox(const mapfiles::TItemData& item, const OGRSpatialReference& srs, double box[4]) {
    geo::TReferenceCache references;
    auto footprint = geo::ComputeFootprint(item, references, velmora::DefaultMaxFitPixels);
    if (!footprint)
        return false;
    OGRSpatialReference wgs84;
    wgs84.SetWellKnownGeogCS("WGS84");
    wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    OGRSpatialReference target(srs);
    target.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    std::unique_ptr<OGRCoordinateTransformation> t(OGRCreateCoordinateTransformation(&wgs84, &target));
    box[0] = box[1] = HUGE_VAL;
    box[2] = box[3] = -HUGE_VAL;
    for (const auto& c : footprint.value().Corners) {
        double x = c.Lon, y = c.Lat;
        if (!t || !t->Transform(1, &x, &y))
            return false;
        box[0] = std::min(box[0], x);
        box[1] = std::min(box[1], y);
        box[2] = std::max(box[2], x);
        box[3] = std::max(box[3], y);
    }
    return true;
}

// West, south, east, north of a raster and the size of its pixels.
struct TExtent {
    double Box[4];
    double PixelX, PixelY;
};

TExtent ExtentOf(GDALDataset& ds) {
    double gt[6];
    ds.GetGeoTransform(gt);
    return {{gt[0], gt[3] + gt[5] * ds.GetRasterYSize(), gt[0] + gt[1] * ds.GetRasterXSize(), gt[3]},
            gt[1],
            -gt[5]};
}

std::vector<uint8_t> PixelAt(GDALDataset& ds, double x, double y) {
    double gt[6];
    ds.GetGeoTransform(gt);
    const int px = static_cast<int>((x - gt[0]) / gt[1]), py = static_cast<int>((y - gt[3]) / gt[5]);
    std::vector<uint8_t> v(static_cast<size_t>(ds.GetRasterCount()));
    for (int b = 0; b < ds.GetRasterCount(); ++b)
        if (ds.GetRasterBand(b + 1)->RasterIO(GF_Read, px, py, 1, 1, &v[static_cast<size_t>(b)], 1, 1,
                                              GDT_Byte, 0, 0, nullptr) != CE_None)
            ADD_FAILURE() << "cannot read the pixel at " << x << ", " << y;
    return v;
}

geo::TExportMap FixtureMap(const std::vector<mapfiles::TItemData>& items, size_t i,
                           const std::string& image) {
    return {&items[i], nullptr, image};
}

// Every real fixture map with an image, and a map made for World.ozf2 (OziExplorer's own compressed image):
// the COG's corners lie where the footprint's do, within one of its pixels, in the map's own projection and
// in two others.
TEST(MapExport, CogCornersAgreeWithTheFootprintWithinAPixel) {
    struct Case {
        std::string map, image;
    };
    const std::vector<Case> cases = {
        {"gt-ozi/mer.map", "gt-ozi/mer.jpg"},
        {"gt-ozi/ace.map", "gt-ozi/ace.jpg"},
        {"gt-ozi/utm11-nad27.map", "gt-ozi/utm11-nad27.jpg"},
        {"gt-ozi/lcc-2.map", "gt-ozi/lcc-2.jpg"},
        {"gt-ozi/testSAS.map", "gt-ozi/testSAS.jpg"},
        {"gt-ozi/latlon-wgs84.map", "gt-ozi/latlon-wgs84.jpg"},
        {"gt-ozi/gk5-pul42.map", "gt-ozi/gk5-pul42.jpg"},
        {"gt-ozi/Demo1.map", "gt-ozi/Demo1.bmp"},
        {"mapsoft2/out1.map", "mapsoft2/out1.png"},
    };
    std::vector<mapfiles::TItemData> items;
    std::vector<std::string> images;
    for (const auto& c : cases) {
        items.push_back(ReadMap(Fixtures + "/maps/" + c.map));
        images.push_back(Fixtures + "/maps/" + c.image);
    }
    items.push_back(LonLatMap("World", 499, 250, -180, 85, 180, -85));
    images.push_back(Fixtures + "/images/imageio-ozf/World.ozf2");

    for (int epsg : {0, 4326, 3857}) {
        TempDir dir;
        std::vector<geo::TExportMap> maps;
        for (size_t i = 0; i < items.size(); ++i)
            maps.push_back(FixtureMap(items, i, images[i]));
        geo::TExportOptions options;
        options.Epsg = epsg;
        const auto run = Export(maps, dir.file("cog"), options);
        ASSERT_TRUE(run.Result) << run.Result.error().Text;
        EXPECT_EQ(run.Result.value().Exported, items.size());
        for (const auto& item : items) {
            const std::string stem = fs::path(item.MapFileName).stem().string();
            SCOPED_TRACE(stem + " in EPSG " + std::to_string(epsg));
            auto cog = OpenRaster(dir.file("cog/" + stem + ".tif"));
            ASSERT_TRUE(cog);
            EXPECT_STREQ(cog->GetMetadataItem("LAYOUT", "IMAGE_STRUCTURE"), "COG");
            EXPECT_STREQ(cog->GetMetadataItem("COMPRESSION", "IMAGE_STRUCTURE"), "DEFLATE");
            EXPECT_EQ(cog->GetRasterBand(4)->GetColorInterpretation(), GCI_AlphaBand);
            const auto extent = ExtentOf(*cog);
            double box[4];
            ASSERT_TRUE(FootprintBox(item, *cog->GetSpatialRef(), box));
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(extent.Box[k], box[k], k % 2 == 0 ? extent.PixelX : extent.PixelY)
                    << "edge " << k;
        }
    }
}

// Outside the border the COG is transparent and the border's box is its extent; with the whole image kept,
// the image frame is, and nothing is transparent.
TEST(MapExport, BorderCutsTheImageUnlessTheWholeImageIsKept) {
    TempDir dir;
    const uint8_t grey[3] = {90, 90, 90};
    const std::string image = SolidImage(dir, "sheet.png", 200, 100, grey);
    // A diamond: the corners of its box lie outside it.
    const auto item =
        LonLatMap("sheet", 200, 100, 10, 50, 12, 49, TBorder{{100, 10}, {190, 50}, {100, 90}, {10, 50}});
    for (bool whole : {false, true}) {
        SCOPED_TRACE(whole ? "whole image" : "cut");
        geo::TExportOptions options;
        options.KeepWholeImage = whole;
        const std::string out = dir.file(whole ? "whole" : "cut");
        const auto run = Export({{&item, nullptr, image}}, out, options);
        ASSERT_TRUE(run.Result) << run.Result.error().Text;
        auto cog = OpenRaster(out + "/sheet.tif");
        ASSERT_TRUE(cog);
        const auto e = ExtentOf(*cog);
        // 0.01 degrees per pixel across and down.
        const double expected[4] = {whole ? 10 : 10.1, whole ? 49 : 49.1, whole ? 12 : 11.9,
                                    whole ? 50 : 49.9};
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(e.Box[k], expected[k], 0.01) << "edge " << k;
        EXPECT_EQ(PixelAt(*cog, 11, 49.5), (std::vector<uint8_t>{90, 90, 90, 255}));
        // Just inside the extent's north-west corner: outside the border.
        const auto corner = PixelAt(*cog, e.Box[0] + 0.02, e.Box[3] - 0.02);
        EXPECT_EQ(corner[3], whole ? 255 : 0);
    }
}

// Two maps, a small scale one and a larger scale one lying inside it, in either list order: the tile set
// runs from the zoom level of the first to that of the second, covers both, and shows the larger scale
// where they overlap.
TEST(MapExport, TileSetZoomLevelsBoundsAndDrawingOrderFollowTheMaps) {
    TempDir dir;
    const uint8_t blue[3] = {0, 0, 200}, red[3] = {200, 0, 0};
    const std::string coarseImage = SolidImage(dir, "coarse.png", 120, 120, blue);
    const std::string fineImage = SolidImage(dir, "fine.png", 120, 120, red);
    const auto coarse = LonLatMap("coarse", 120, 120, 30.0, 51.0, 31.0, 50.0);
    const auto fine = LonLatMap("fine", 120, 120, 30.4, 50.6, 30.5, 50.5);
    const geo::TExportMap coarseMap{&coarse, nullptr, coarseImage}, fineMap{&fine, nullptr, fineImage};
    const double coarsePixel = MercatorPixel(30, 51, 31, 50, 120, 120);
    const double finePixel = MercatorPixel(30.4, 50.6, 30.5, 50.5, 120, 120);

    struct Case {
        const char* name;
        geo::TExportFormat format;
        std::vector<geo::TExportMap> maps;
    };
    const std::vector<Case> cases = {
        {"mbtiles, small scale first", geo::TExportFormat::MbTiles, {coarseMap, fineMap}},
        {"mbtiles, large scale first", geo::TExportFormat::MbTiles, {fineMap, coarseMap}},
        {"gpkg, large scale first", geo::TExportFormat::Gpkg, {fineMap, coarseMap}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        geo::TExportOptions options;
        options.Format = c.format;
        options.Tiles = geo::TTileImage::Png;
        const std::string out = dir.file(std::string("set-") + std::to_string(&c - cases.data()) + "." +
                                         geo::FormatName(c.format));
        const auto run = Export(c.maps, out, options);
        ASSERT_TRUE(run.Result) << run.Result.error().Text;
        auto set = OpenRaster(out);
        ASSERT_TRUE(set);
        // The deepest level keeps the larger scale's pixels, the shallowest the smaller scale's, each within
        // half a level.
        const auto e = ExtentOf(*set);
        EXPECT_GT(e.PixelX, finePixel / std::sqrt(2.0));
        EXPECT_LT(e.PixelX, finePixel * std::sqrt(2.0));
        const int levels = set->GetRasterBand(1)->GetOverviewCount() + 1;
        const double shallowest = e.PixelX * std::ldexp(1.0, levels - 1);
        EXPECT_GT(shallowest, coarsePixel / std::sqrt(2.0));
        EXPECT_LT(shallowest, coarsePixel * std::sqrt(2.0));
        if (c.format == geo::TExportFormat::MbTiles) {
            EXPECT_EQ(std::string(set->GetMetadataItem("ZOOM_LEVEL")),
                      std::to_string(geo::ZoomForPixelSize(finePixel)));
        }
        // On the tile grid, around both maps, by less than a tile.
        const double box[4] = {30 * 6378137.0 * 3.14159265358979323846 / 180, MercatorY(50),
                               31 * 6378137.0 * 3.14159265358979323846 / 180, MercatorY(51)};
        const double tile = 256 * e.PixelX;
        for (int k = 0; k < 4; ++k) {
            const double outward = k < 2 ? box[k] - e.Box[k] : e.Box[k] - box[k];
            EXPECT_GE(outward, -1e-6) << "edge " << k;
            EXPECT_LT(outward, tile) << "edge " << k;
        }
        const double metresPerDegree = 6378137.0 * 3.14159265358979323846 / 180;
        const auto inFine = PixelAt(*set, 30.45 * metresPerDegree, MercatorY(50.55));
        EXPECT_EQ(std::vector<uint8_t>(inFine.begin(), inFine.begin() + 3),
                  (std::vector<uint8_t>{200, 0, 0}));
        // The smaller scale is not blown up to the deepest level: it shows at its own.
        EXPECT_EQ(PixelAt(*set, 30.2 * metresPerDegree, MercatorY(50.2))[3], 0);
        GDALDataset* top = set->GetRasterBand(1)->GetOverview(levels - 2)->GetDataset();
        ASSERT_TRUE(top);
        const auto inCoarse = PixelAt(*top, 30.2 * metresPerDegree, MercatorY(50.2));
        EXPECT_EQ(inCoarse, (std::vector<uint8_t>{0, 0, 200, 255}));
    }
}

TDataset OpenLevel(const std::string& path, int zoom) {
    const std::string level = "ZOOM_LEVEL=" + std::to_string(zoom);
    const char* open[] = {level.c_str(), nullptr};
    return TDataset(GDALDataset::FromHandle(
        GDALOpenEx(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, open, nullptr)));
}

// A sheet of a whole region beside a town plan six levels deeper: every level from the sheet's to the plan's
// is there and spans both, the plan shows at all of them, and the sheet only at the levels up to its own,
// never blown up deeper, where its part of the grid holds no tile.
TEST(MapExport, TileSetDrawsEachMapOnlyUpToItsOwnLevel) {
    TempDir dir;
    const uint8_t blue[3] = {0, 0, 200}, red[3] = {200, 0, 0};
    const std::string sheetImage = SolidImage(dir, "sheet.png", 120, 120, blue);
    const std::string planImage = SolidImage(dir, "plan.png", 120, 120, red);
    const auto sheet = LonLatMap("sheet", 120, 120, 20.0, 52.0, 22.0, 50.0);
    const auto plan = LonLatMap("plan", 120, 120, 21.0, 51.02, 21.02, 51.0);
    const int sheetZoom = geo::ZoomForPixelSize(MercatorPixel(20, 52, 22, 50, 120, 120));
    const int planZoom = geo::ZoomForPixelSize(MercatorPixel(21, 51.02, 21.02, 51, 120, 120));
    ASSERT_GE(planZoom - sheetZoom, 6);
    constexpr double metresPerDegree = 6378137.0 * 3.14159265358979323846 / 180;
    const double sheetBox[4] = {20 * metresPerDegree, MercatorY(50), 22 * metresPerDegree, MercatorY(52)};

    for (auto format : {geo::TExportFormat::MbTiles, geo::TExportFormat::Gpkg}) {
        SCOPED_TRACE(geo::FormatName(format));
        geo::TExportOptions options;
        options.Format = format;
        options.Tiles = geo::TTileImage::Png;
        const std::string out = dir.file(std::string("set.") + geo::FormatName(format));
        const auto run = Export({{&plan, nullptr, planImage}, {&sheet, nullptr, sheetImage}}, out, options);
        ASSERT_TRUE(run.Result) << run.Result.error().Text;
        EXPECT_EQ(run.Result.value().Exported, 2u);
        auto set = OpenRaster(out);
        ASSERT_TRUE(set);
        EXPECT_EQ(set->GetRasterBand(1)->GetOverviewCount(), planZoom - sheetZoom);
        for (int zoom = sheetZoom; zoom <= planZoom; ++zoom) {
            SCOPED_TRACE("zoom " + std::to_string(zoom));
            auto level = OpenLevel(out, zoom);
            ASSERT_TRUE(level);
            const auto e = ExtentOf(*level);
            EXPECT_NEAR(e.PixelX, geo::PixelSizeAtZoom(zoom), 1e-6 * e.PixelX);
            // Around both maps, by less than a tile of the deepest level.
            for (int k = 0; k < 4; ++k) {
                const double outward = k < 2 ? sheetBox[k] - e.Box[k] : e.Box[k] - sheetBox[k];
                EXPECT_GE(outward, -1e-6) << "edge " << k;
                EXPECT_LT(outward, 256 * geo::PixelSizeAtZoom(planZoom) + e.PixelX) << "edge " << k;
            }
            const auto inSheet = PixelAt(*level, 20.5 * metresPerDegree, MercatorY(50.5));
            EXPECT_EQ(inSheet, zoom == sheetZoom ? (std::vector<uint8_t>{0, 0, 200, 255})
                                                 : (std::vector<uint8_t>{0, 0, 0, 0}));
            if (zoom > planZoom - 3) {
                const auto inPlan = PixelAt(*level, 21.01 * metresPerDegree, MercatorY(51.01));
                EXPECT_EQ(inPlan, (std::vector<uint8_t>{200, 0, 0, 255}));
            }
        }
        if (format == geo::TExportFormat::MbTiles) {
            EXPECT_EQ(std::string(set->GetMetadataItem("ZOOM_LEVEL")), std::to_string(planZoom));
        }
    }
}

struct TOverlay {
    std::string Href;
    double North, South, East, West;
};

std::vector<TOverlay> ReadKml(const std::string& kmz) {
    std::vector<TOverlay> overlays;
    CPLXMLNode* root = CPLParseXMLFile(("/vsizip/" + kmz + "/doc.kml").c_str());
    if (!root) {
        ADD_FAILURE() << "doc.kml is not XML: " << kmz;
        return overlays;
    }
    const CPLXMLNode* folder = CPLGetXMLNode(root, "=kml.Folder");
    EXPECT_TRUE(folder) << kmz;
    for (const CPLXMLNode* n = folder ? folder->psChild : nullptr; n; n = n->psNext) {
        if (n->eType != CXT_Element || std::string(n->pszValue) != "GroundOverlay")
            continue;
        auto number = [&](const char* path) { return std::atof(CPLGetXMLValue(n, path, "nan")); };
        overlays.push_back({CPLGetXMLValue(n, "Icon.href", ""), number("LatLonBox.north"),
                            number("LatLonBox.south"), number("LatLonBox.east"), number("LatLonBox.west")});
    }
    CPLDestroyXMLNode(root);
    return overlays;
}

// A map wider than a tile: JPEG tiles of at most 1024 pixels whose boxes hold as many degrees per pixel as
// the map and together cover it; the tiles outside the border are left out.
TEST(MapExport, KmzTilesAreJpegsWithinGarminLimitsAndTheirBoxesCoverTheMap) {
    TempDir dir;
    const uint8_t green[3] = {0, 160, 0};
    const std::string image = SolidImage(dir, "wide.png", 2500, 1300, green);
    struct Case {
        const char* name;
        std::optional<TBorder> border;
        double box[4]; // west, south, east, north of what is kept
        size_t tiles;
    };
    const std::vector<Case> cases = {
        {"whole frame", std::nullopt, {20, 40, 22.5, 41.3}, 6},
        // A border that keeps the left third and the bottom: the two tiles above its step lie in its box but
        // wholly outside it.
        {"border",
         TBorder{{0, 0}, {800, 0}, {800, 1100}, {2500, 1100}, {2500, 1300}, {0, 1300}},
         {20, 40, 22.5, 41.3},
         4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto item = LonLatMap("wide", 2500, 1300, 20, 41.3, 22.5, 40, c.border);
        const std::string out = dir.file(std::string("kmz-") + std::to_string(&c - cases.data()));
        geo::TExportOptions options;
        options.Format = geo::TExportFormat::Kmz;
        const auto run = Export({{&item, nullptr, image}}, out, options);
        ASSERT_TRUE(run.Result) << run.Result.error().Text;
        const auto overlays = ReadKml(out + "/wide.kmz");
        ASSERT_EQ(overlays.size(), c.tiles);
        double covered[4] = {HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
        for (const auto& o : overlays) {
            SCOPED_TRACE(o.Href);
            auto tile = OpenRaster("/vsizip/" + out + "/wide.kmz/" + o.Href);
            ASSERT_TRUE(tile);
            EXPECT_STREQ(tile->GetDriver()->GetDescription(), "JPEG");
            EXPECT_LE(tile->GetRasterXSize(), 1024);
            EXPECT_LE(tile->GetRasterYSize(), 1024);
            // 0.001 degrees per pixel both ways, as the map has.
            EXPECT_NEAR((o.East - o.West) / tile->GetRasterXSize(), 0.001, 1e-6);
            EXPECT_NEAR((o.North - o.South) / tile->GetRasterYSize(), 0.001, 1e-6);
            covered[0] = std::min(covered[0], o.West);
            covered[1] = std::min(covered[1], o.South);
            covered[2] = std::max(covered[2], o.East);
            covered[3] = std::max(covered[3], o.North);
        }
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(covered[k], c.box[k], 0.001) << "edge " << k;
    }
}

std::set<std::string> Listing(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        names.insert(fs::relative(e.path(), dir).string());
    return names;
}

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An export stopped halfway, in every format, leaves the destination as it was: no staged file, nothing under
// a final name, and an earlier file of the same name unchanged.
TEST(MapExport, CancelledExportLeavesTheDestinationAsItWas) {
    TempDir images;
    const uint8_t grey[3] = {90, 90, 90};
    const std::string image = SolidImage(images, "sheet.png", 300, 200, grey);
    const auto mer = LonLatMap("mer", 300, 200, 10, 50, 11, 49.5);
    const auto ace = LonLatMap("ace", 300, 200, 10.5, 49.8, 10.6, 49.7);
    const std::vector<geo::TExportMap> maps = {{&mer, nullptr, image}, {&ace, nullptr, image}};
    struct Case {
        geo::TExportFormat format;
        std::string destination, earlier; // relative to the folder; earlier: a file there before
    };
    const std::vector<Case> cases = {
        {geo::TExportFormat::Cog, "out", "out/mer.tif"},
        {geo::TExportFormat::MbTiles, "set.mbtiles", "set.mbtiles"},
        {geo::TExportFormat::Gpkg, "set.gpkg", "set.gpkg"},
        {geo::TExportFormat::Kmz, "out", "out/ace.kmz"},
        {geo::TExportFormat::Vrt, "out", "out/mosaic.vrt"},
    };
    for (const auto& c : cases) {
        for (double stopAt : {0.3, 0.9}) {
            SCOPED_TRACE(std::string(geo::FormatName(c.format)) + " stopped at " + std::to_string(stopAt));
            TempDir dir;
            dir.write(c.earlier, "an earlier export");
            const auto before = Listing(dir.path());
            std::atomic<bool> cancel{false};
            geo::TExportOptions options;
            options.Format = c.format;
            const auto run = Export(maps, dir.file(c.destination), options, &cancel, [&](double done) {
                if (done >= stopAt)
                    cancel = true;
            });
            ASSERT_FALSE(run.Result);
            EXPECT_EQ(run.Result.error().Text, "cancelled");
            EXPECT_EQ(Listing(dir.path()), before);
            EXPECT_EQ(Bytes(dir.file(c.earlier)), "an earlier export");
        }
    }
}

// A map that cannot be placed or whose image cannot be used is skipped with its reason and the others are
// exported; with none left the export fails and writes nothing.
TEST(MapExport, MapsThatCannotBePlacedAreSkippedWithTheirReason) {
    TempDir dir;
    const auto mer = ReadMap(Fixtures + "/maps/gt-ozi/mer.map");
    const auto noDatum = ReadMap(Fixtures + "/maps/gt-ozi-bad/nodatum1.map");
    const auto world = ReadMap(Fixtures + "/maps/gt-ozi/World.map");
    const std::string merImage = Fixtures + "/maps/gt-ozi/mer.jpg";
    geo::TReferenceCache references;
    const auto datumReason = geo::ComputeFootprint(noDatum, references, velmora::DefaultMaxFitPixels);
    ASSERT_FALSE(datumReason);

    struct Case {
        const char* name;
        geo::TExportMap map;
        std::string line;
    };
    const std::vector<Case> cases = {
        {"image not found", {&world, nullptr, ""}, world.MapFileName + " - skipped: image not found"},
        {"not placed",
         {&noDatum, nullptr, merImage},
         noDatum.MapFileName + " - skipped: " + datumReason.error().Text},
        // World.ozf2 is 499x250 pixels; World.map was calibrated on a scan of 2108x1912.
        {"image of another size",
         {&world, nullptr, Fixtures + "/images/imageio-ozf/World.ozf2"},
         world.MapFileName + " - skipped: the image is 499x250 pixels, the map file says 2108x1912"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = dir.file(std::string("out-") + std::to_string(&c - cases.data()));
        const auto run = Export({c.map, {&mer, nullptr, merImage}}, out, {});
        ASSERT_TRUE(run.Result) << run.Result.error().Text;
        EXPECT_EQ(run.Result.value().Exported, 1u);
        EXPECT_EQ(run.Result.value().Skipped, 1u);
        EXPECT_EQ(run.Lines, (std::vector<std::string>{c.line, mer.MapFileName + " - exported"}));
        EXPECT_EQ(Listing(out), std::set<std::string>{"mer.tif"});

        const std::string none = out + "-alone";
        const auto alone = Export({c.map}, none, {});
        ASSERT_FALSE(alone.Result);
        EXPECT_EQ(alone.Result.error().Text, "no map could be placed");
        EXPECT_TRUE(Listing(none).empty());
    }
}

} // namespace
