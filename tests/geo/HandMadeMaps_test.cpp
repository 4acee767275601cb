// Maps made for the test in two projections and three datums, their expected places computed by PROJ
// directly from the projection's own definition, and the maps that cannot be placed.

#include "GeoFixtures.h"
#include "geo/BorderCorners.h"
#include "geo/Footprint.h"
#include "geo/FootprintIndex.h"
#include "geo/PixelFit.h"

#include <gtest/gtest.h>
#include <ogr_spatialref.h>

#include <cstdio>
#include <iostream>
#include <memory>

namespace {

using namespace testsupport;

// A map file of 1000 x 800 pixels with the given header lines and point lines, border at the image corners.
mapfiles::TItemData MakeMap(const std::string& datum, const std::string& projection, const std::string& setup,
                            const std::vector<std::string>& points) {
    std::string text =
        "OziExplorer Map Data File Version 2.2\r\nhand-made\r\nhand-made.png\r\n1 ,Map Code,\r\n" + datum +
        "\r\nReserved 1\r\nReserved 2\r\nMagnetic Variation,,,E\r\n" + projection + "\r\n";
    for (const auto& p : points)
        text += p + "\r\n";
    text += setup + "\r\nMM0,Yes\r\nMMPNUM,4\r\nMMPXY,1,0,0\r\nMMPXY,2,1000,0\r\nMMPXY,3,1000,800\r\n"
                    "MMPXY,4,0,800\r\nMM1B,10.000000\r\nIWH,Map Image Width/Height,1000,800\r\n";
    mapfiles::TItemData item;
    item.Lines = mapfiles::SplitLines(text);
    item.ImgWidth = 1000;
    item.ImgHeight = 800;
    return item;
}

std::string GridPoint(int n, int px, int py, double e, double north, const char* zone = "") {
    char line[200];
    std::snprintf(line, sizeof line,
                  "Point%02d,xy,%5d,%5d,in, deg,    ,        ,N,    ,        ,E, grid, %s, %.1f, %.1f,N", n,
                  px, py, zone, e, north);
    return line;
}

std::string LonLatPoint(int n, int px, int py, double lon, double lat) {
    char line[200];
    auto dm = [](double v, int& d, double& m) {
        d = static_cast<int>(std::fabs(v));
        m = (std::fabs(v) - d) * 60;
    };
    int latD = 0, lonD = 0;
    double latM = 0, lonM = 0;
    dm(lat, latD, latM);
    dm(lon, lonD, lonM);
    std::snprintf(
        line, sizeof line,
        "Point%02d,xy,%5d,%5d,in, deg,%4d,%10.6f,%c,%4d,%10.6f,%c, grid,   ,           ,           ,N", n, px,
        py, latD, latM, lat < 0 ? 'S' : 'N', lonD, lonM, lon < 0 ? 'W' : 'E');
    return line;
}

// PROJ's answer for one place, independent of the map file reader.
geo::TLonLat Proj(const char* definition, double x, double y,
                  const char* target = "+proj=longlat +datum=WGS84") {
    OGRSpatialReference from, to;
    from.importFromProj4(definition);
    to.importFromProj4(target);
    from.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    to.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    std::unique_ptr<OGRCoordinateTransformation> t(OGRCreateCoordinateTransformation(&from, &to));
    EXPECT_TRUE(t && t->Transform(1, &x, &y));
    return {x, y};
}

// Each map's plane is 10 m (or 0.001 degree) to the pixel, north up, its top left corner at (x0, y0).
struct HandMade {
    const char* name;
    const char* datum;
    const char* projection;
    const char* setup;
    const char* proj;  // the same reference for PROJ, with the datum shift of the map viewer's table
    const char* own;   // longitude and latitude in the map's own datum, for PROJ
    const char* zone;  // UTM zone of the grid points
    bool lonLatPoints; // points given by latitude and longitude instead of grid coordinates
    double x0, y0, perPixel;
};

const HandMade Cases[] = {
    {"latlon-wgs84", "WGS 84,WGS 84,   0.0000,   0.0000,WGS 84",
     "Map Projection,Latitude/Longitude,PolyCal,No", "Projection Setup,,,,,,,,,,",
     "+proj=longlat +datum=WGS84", "+proj=longlat +datum=WGS84", "", true, 30.5, 60.2, 0.001},
    {"latlon-european1950", "European 1950,WGS 84,   0.0000,   0.0000,WGS 84",
     "Map Projection,Latitude/Longitude,PolyCal,No", "Projection Setup,,,,,,,,,,",
     "+proj=longlat +ellps=intl +towgs84=-87,-98,-121", "+proj=longlat +ellps=intl", "", true, 10.5, 48.2,
     0.001},
    {"utm33-wgs84", "WGS 84,WGS 84,   0.0000,   0.0000,WGS 84",
     "Map Projection,(UTM) Universal Transverse Mercator,PolyCal,No", "Projection Setup,,,,,,,,,,",
     "+proj=utm +zone=33 +datum=WGS84", "+proj=longlat +datum=WGS84", "33", false, 400000, 5600000, 10},
    {"utm33-european1950", "European 1950,WGS 84,   0.0000,   0.0000,WGS 84",
     "Map Projection,(UTM) Universal Transverse Mercator,PolyCal,No", "Projection Setup,,,,,,,,,,",
     "+proj=utm +zone=33 +ellps=intl +towgs84=-87,-98,-121", "+proj=longlat +ellps=intl", "33", false, 400000,
     5600000, 10},
    {"tm-pulkovo1942-grid", "Pulkovo 1942 (1),WGS 84,   0.0000,   0.0000,WGS 84",
     "Map Projection,Transverse Mercator,PolyCal,No",
     "Projection Setup,     0.000000000,    39.000000000,     1.000000000,      7500000.00,            "
     "0.00,,,,,",
     "+proj=tmerc +lat_0=0 +lon_0=39 +k=1 +x_0=7500000 +y_0=0 +ellps=krass +towgs84=28,-130,-95",
     "+proj=longlat +ellps=krass", "", false, 7390000, 6200000, 10},
    {"tm-pulkovo1942-lonlat", "Pulkovo 1942 (2),WGS 84,   0.0000,   0.0000,WGS 84",
     "Map Projection,Transverse Mercator,PolyCal,No",
     "Projection Setup,     0.000000000,    39.000000000,     1.000000000,      7500000.00,            "
     "0.00,,,,,",
     "+proj=tmerc +lat_0=0 +lon_0=39 +k=1 +x_0=7500000 +y_0=0 +ellps=krass +towgs84=28,-130,-95",
     "+proj=longlat +ellps=krass", "", true, 7390000, 6200000, 10},
};

TEST(HandMadeMaps, FootprintAndBorderMatchProjInEveryProjectionAndDatum) {
    const int pixels[][2] = {{0, 0}, {1000, 0}, {1000, 800}, {0, 800}};
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.name);
        const bool geographic = std::string(c.proj).find("longlat") != std::string::npos;
        auto plane = [&](double px, double py) {
            return std::pair{c.x0 + px * c.perPixel, c.y0 - py * c.perPixel};
        };
        // Four points a little inside the corners and one in the middle: the fit is least squares.
        const int at[][2] = {{50, 40}, {950, 60}, {940, 770}, {60, 760}, {500, 400}};
        std::vector<std::string> points;
        for (int i = 0; i < 5; ++i) {
            auto [x, y] = plane(at[i][0], at[i][1]);
            if (c.lonLatPoints) {
                const geo::TLonLat ll = geographic ? geo::TLonLat{x, y} : Proj(c.proj, x, y, c.own);
                points.push_back(LonLatPoint(i + 1, at[i][0], at[i][1], ll.Lon, ll.Lat));
            } else {
                points.push_back(GridPoint(i + 1, at[i][0], at[i][1], x, y, c.zone));
            }
        }
        const auto item = MakeMap(c.datum, c.projection, c.setup, points);
        geo::TReferenceCache references;
        auto footprint = geo::ComputeFootprint(item, references, velmora::DefaultMaxFitPixels);
        ASSERT_TRUE(footprint) << footprint.error().Text;
        // The points are written to a millionth of a minute and a tenth of a metre: the fit is all but exact.
        EXPECT_LT(footprint.value().RmsPixels, 0.05);
        ASSERT_EQ(footprint.value().Corners.size(), 4u);
        auto border = geo::BorderLonLats(item, references, velmora::DefaultMaxFitPixels);
        ASSERT_TRUE(border) << border.error().Text;
        for (int i = 0; i < 4; ++i) {
            auto [x, y] = plane(pixels[i][0], pixels[i][1]);
            const geo::TLonLat wgs = Proj(c.proj, x, y);
            EXPECT_LT(GroundMetres(footprint.value().Corners[i], wgs), 1.0) << "corner " << i + 1;
            const geo::TLonLat own = geographic ? geo::TLonLat{x, y} : Proj(c.proj, x, y, c.own);
            EXPECT_LT(GroundMetres(border.value()[i], own), 1.0) << "border point " << i + 1;
        }
    }
}

TEST(HandMadeMaps, TwoPointsScaleEachAxisAndThreeFitExactly) {
    struct Case {
        const char* name;
        std::vector<geo::TTiePoint> ties;
        double px, py, x, y; // a pixel and where it must land
    } cases[] = {
        {"two points", {{0, 0, 100, 200}, {10, 20, 110, 160}}, 5, 10, 105, 180},
        {"three points with rotation", {{0, 0, 0, 0}, {10, 0, 7, 7}, {0, 10, -7, 7}}, 10, 10, 0, 14},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto fit = geo::FitPixels(c.ties);
        ASSERT_TRUE(fit) << fit.error().Text;
        EXPECT_NEAR(fit.value().X(c.px, c.py), c.x, 1e-9);
        EXPECT_NEAR(fit.value().Y(c.px, c.py), c.y, 1e-9);
        EXPECT_NEAR(fit.value().RmsPixels, 0, 1e-9);
    }
}

TEST(HandMadeMaps, ResidualReportsAPointThatIsOff) {
    // Four corners of a 100-pixel square at 1 unit per pixel, the fourth point's place 4 units off: the
    // least-squares fit spreads the error over all four, about 1 pixel each.
    std::vector<geo::TTiePoint> ties = {
        {0, 0, 0, 0}, {100, 0, 100, 0}, {100, 100, 100, 100}, {0, 100, 4, 100}};
    auto fit = geo::FitPixels(ties);
    ASSERT_TRUE(fit);
    EXPECT_NEAR(fit.value().RmsPixels, 1.0, 0.05);
    EXPECT_NEAR(fit.value().MaxPixels, 1.0, 0.05);
}

TEST(HandMadeMaps, MapsThatCannotBePlacedSayWhy) {
    const char* wgs = "WGS 84,WGS 84,   0.0000,   0.0000,WGS 84";
    const char* latlon = "Map Projection,Latitude/Longitude,PolyCal,No";
    const char* setup = "Projection Setup,,,,,,,,,,";
    const std::vector<std::string> good = {LonLatPoint(1, 0, 0, 30, 60), LonLatPoint(2, 1000, 800, 31, 59)};
    struct Case {
        const char* name;
        mapfiles::TItemData item;
        const char* reason;
    } cases[] = {
        {"unknown datum", MakeMap("Moon 1969,WGS 84,0,0,WGS 84", latlon, setup, good),
         "unknown datum \"Moon 1969\""},
        {"unsupported projection",
         MakeMap(wgs, "Map Projection,Vertical Near-Sided Perspective,PolyCal,No", setup, good),
         "unsupported projection \"Vertical Near-Sided Perspective\""},
        {"no projection line", MakeMap(wgs, "Map Scale,1", setup, good), "no \"Map Projection\" line"},
        {"blank datum", MakeMap(" ,WGS 84,0,0,WGS 84", latlon, setup, good), "no datum"},
        {"empty projection", MakeMap(wgs, "Map Projection,", setup, good), "unsupported projection \"\""},
        {"UTM without a zone",
         MakeMap(wgs, "Map Projection,(UTM) Universal Transverse Mercator,PolyCal,No", setup,
                 {GridPoint(1, 0, 0, 1, 2), GridPoint(2, 9, 9, 3, 4)}),
         "no UTM zone in the calibration points"},
        {"one point", MakeMap(wgs, latlon, setup, {good[0]}), "too few calibration points"},
        {"no points", MakeMap(wgs, latlon, setup, {}), "too few calibration points"},
        {"two points in one row", MakeMap(wgs, latlon, setup, {good[0], LonLatPoint(2, 1000, 0, 31, 60)}),
         "calibration points in a line"},
        {"three points in a line",
         MakeMap(wgs, latlon, setup, {good[0], LonLatPoint(2, 500, 400, 30.5, 59.5), good[1]}),
         "calibration points in a line"},
        {"grid points on a latitude/longitude map",
         MakeMap(wgs, latlon, setup, {GridPoint(1, 0, 0, 1, 2), GridPoint(2, 9, 9, 3, 4)}),
         "too few calibration points"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        geo::TReferenceCache references;
        auto footprint = geo::ComputeFootprint(c.item, references, velmora::DefaultMaxFitPixels);
        ASSERT_FALSE(footprint);
        EXPECT_EQ(footprint.error().Text, c.reason);
        auto border = geo::BorderLonLats(c.item, references, velmora::DefaultMaxFitPixels);
        ASSERT_FALSE(border);
        EXPECT_EQ(border.error().Text, c.reason);
    }
}

TEST(HandMadeMaps, RealFilesThatCannotBePlaced) {
    struct Case {
        const char* file;
        const char* reason;
    } cases[] = {
        {"hand-made/bad-point.map", "calibration points disagree by 161 pixels"},
        {"mapsoft2/ozi4a.map", "unknown datum \"Reserved 1\""}, // a file whose header lacks a line
        {"trekbuddy/world.map", "no \"Map Projection\" line"},  // six lines, no header
        {"gt-ozi-bad/nolines.map", "no datum line"},
        {"gt-ozi-bad/nodatum1.map", "no datum"}, // an empty datum line, kept in the list's row all the same
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto item = ReadMap(std::string(VELMORA_FIXTURES_DIR "/maps/") + c.file);
        geo::TReferenceCache references;
        auto footprint = geo::ComputeFootprint(item, references, velmora::DefaultMaxFitPixels);
        ASSERT_FALSE(footprint);
        EXPECT_EQ(footprint.error().Text, c.reason);
    }
}

} // namespace

// Two maps whose corners jump from east to west: one across the 180th meridian, narrow; one of the whole
// world whose corners stop short of that meridian. Taken for each other, the world becomes a sliver at the
// meridian and the narrow map a band round the earth.
TEST(HandMadeMaps, WholeWorldAndAcrossTheMeridianAreToldApart) {
    const char* wgs = "WGS 84,WGS 84,   0.0000,   0.0000,WGS 84";
    const auto across = MakeMap(
        wgs, "Map Projection,(UTM) Universal Transverse Mercator,PolyCal,No", "Projection Setup,,,,,,,,,,",
        {GridPoint(1, 0, 0, 600000, 6700000, "60"), GridPoint(2, 1000, 800, 750000, 6580000, "60")});
    const auto world = ReadMap(VELMORA_FIXTURES_DIR "/maps/gt-ozi/World.map");
    struct Case {
        const char* name;
        const mapfiles::TItemData& item;
        std::vector<geo::TLonLat> inside, outside;
    } cases[] = {
        {"across", across, {{179.9, 60}, {-179.9, 60}}, {{0, 60}, {-90, 60}, {90, 60}}},
        {"world", world, {{0, 0}, {100, 40}, {-100, -40}}, {{0, 89}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        geo::TReferenceCache references;
        const auto footprint = geo::ComputeFootprint(c.item, references, velmora::DefaultMaxFitPixels);
        ASSERT_TRUE(footprint) << footprint.error().Text;
        const geo::TFootprintIndex index({footprint.value().Outline});
        for (const auto& p : c.inside)
            EXPECT_EQ(index.Holding(p), std::vector<uint32_t>{0}) << p.Lon << " " << p.Lat;
        for (const auto& p : c.outside)
            EXPECT_TRUE(index.Holding(p).empty()) << p.Lon << " " << p.Lat;
    }
}

namespace {

// Maps across the 180th meridian, 1000 x 800 pixels, border at the image corners: one in latitude and
// longitude (0.001 degree to the pixel from 179.5 E, 60 N, its points at 179 33'E and 179 33'W), one in
// UTM zone 60 with grid points (100 m to the pixel from E 620000, N 6680000). PROJ places the image corners
// from the same plane, written here by hand.
struct AcrossTheMeridian {
    const char* file;
    const char* proj;
    double x0, y0, perPixel;
};
const AcrossTheMeridian Meridian[] = {
    {"hand-made/meridian-latlon.map", "+proj=longlat +datum=WGS84", 179.5, 60, 0.001},
    {"hand-made/meridian-utm.map", "+proj=utm +zone=60 +datum=WGS84", 620000, 6680000, 100},
};

TEST(HandMadeMaps, MapsAcrossTheMeridianArePlacedInOnePieceWithCornersWithin180Degrees) {
    const int pixels[][2] = {{0, 0}, {1000, 0}, {1000, 800}, {0, 800}};
    for (const auto& c : Meridian) {
        SCOPED_TRACE(c.file);
        const auto item = ReadMap(std::string(VELMORA_FIXTURES_DIR "/maps/") + c.file);
        geo::TReferenceCache references;
        auto footprint = geo::ComputeFootprint(item, references, velmora::DefaultMaxFitPixels);
        ASSERT_TRUE(footprint) << footprint.error().Text;
        EXPECT_LT(footprint.value().MaxPixels, 0.05);
        auto border = geo::BorderLonLats(item, references, velmora::DefaultMaxFitPixels);
        ASSERT_TRUE(border) << border.error().Text;
        ASSERT_EQ(footprint.value().Corners.size(), 4u);
        ASSERT_EQ(border.value().size(), 4u);
        const auto written = FileMMPLL(item.Lines);
        for (int i = 0; i < 4; ++i) {
            const geo::TLonLat proj =
                Proj(c.proj, c.x0 + pixels[i][0] * c.perPixel, c.y0 - pixels[i][1] * c.perPixel);
            EXPECT_LT(GroundMetres(footprint.value().Corners[i], proj), 1.0) << "corner " << i + 1;
            EXPECT_LT(GroundMetres(border.value()[i], proj), 1.0) << "border point " << i + 1;
            for (const geo::TLonLat& p : {footprint.value().Corners[i], border.value()[i]})
                EXPECT_TRUE(p.Lon >= -180 && p.Lon <= 180) << p.Lon;
            // The file's own corners are the true ones, to their six decimals.
            EXPECT_LE(DegreesApart(border.value()[i], written[i]), 0.0000015) << "border point " << i + 1;
        }
        // Both sides of the meridian are the map's; the other side of the earth and the map's neighbours
        // along its latitude are not.
        const geo::TFootprintIndex index({footprint.value().Outline});
        for (const geo::TLonLat p : {geo::TLonLat{179.9, 59.6}, {-179.9, 59.6}, {180, 59.6}})
            EXPECT_EQ(index.Holding(p), std::vector<uint32_t>{0}) << p.Lon << " " << p.Lat;
        for (const geo::TLonLat p :
             {geo::TLonLat{0, 59.6}, {-0.1, 59.6}, {90, 59.6}, {-90, 59.6}, {179, 59.6}})
            EXPECT_TRUE(index.Holding(p).empty()) << p.Lon << " " << p.Lat;
    }
}

// The meridian map with one point's longitude a degree off, 1000 pixels away from where the others put it:
// the least-squares fit stretches to share the fault out, and each point lies 161 pixels from it. A wider
// limit takes the map as it is; the default refuses it, in every routine that places a map. Taken the long
// way round the earth, the same points would fit within a few pixels, mirrored: that fit is never the one
// taken.
TEST(HandMadeMaps, PointsThatDisagreeBeyondTheLimitLeaveTheMapUnplaced) {
    const auto bad = ReadMap(VELMORA_FIXTURES_DIR "/maps/hand-made/bad-point.map");
    const std::string reason = "calibration points disagree by 161 pixels";
    geo::TReferenceCache references;
    auto footprint = geo::ComputeFootprint(bad, references, velmora::DefaultMaxFitPixels);
    ASSERT_FALSE(footprint);
    EXPECT_EQ(footprint.error().Text, reason);
    auto border = geo::BorderLonLats(bad, references, velmora::DefaultMaxFitPixels);
    ASSERT_FALSE(border);
    EXPECT_EQ(border.error().Text, reason);
    auto lenient = geo::ComputeFootprint(bad, references, 200);
    ASSERT_TRUE(lenient) << lenient.error().Text;
    EXPECT_NEAR(lenient.value().MaxPixels, 160.7, 0.1);

    // A residual of a fraction of a pixel, as careful calibration leaves it, is within the default.
    auto item = ReadMap(VELMORA_FIXTURES_DIR "/maps/hand-made/meridian-latlon.map");
    for (std::size_t i = 0; i < item.Lines.size(); ++i) {
        std::string line(item.Lines[i]);
        if (line.rfind("Point03", 0) == 0) {
            line.replace(line.find("14.4000"), 7, "14.3000"); // 0.1 minute: 1.7 pixels, 0.4 at each point
            item.Lines.Set(i, line);
        }
    }
    auto near = geo::ComputeFootprint(item, references, velmora::DefaultMaxFitPixels);
    ASSERT_TRUE(near) << near.error().Text;
    EXPECT_GT(near.value().MaxPixels, 0.3);
}

// A latitude/longitude map whose image runs 0.3 degree past the north pole: its top corners are the pole
// itself, for the footprint and for the saved corners, not a place PROJ refuses.
TEST(HandMadeMaps, ImageRunningPastAPoleStopsAtThePole) {
    const auto item = MakeMap("WGS 84,WGS 84,   0.0000,   0.0000,WGS 84",
                              "Map Projection,Latitude/Longitude,PolyCal,No", "Projection Setup,,,,,,,,,,",
                              {LonLatPoint(1, 50, 400, 10.05, 89.9), LonLatPoint(2, 950, 760, 10.95, 89.54),
                               LonLatPoint(3, 950, 400, 10.95, 89.9)});
    geo::TReferenceCache references;
    auto footprint = geo::ComputeFootprint(item, references, velmora::DefaultMaxFitPixels);
    ASSERT_TRUE(footprint) << footprint.error().Text;
    auto border = geo::BorderLonLats(item, references, velmora::DefaultMaxFitPixels);
    ASSERT_TRUE(border) << border.error().Text;
    const double lats[] = {90, 90, 89.5, 89.5};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(footprint.value().Corners[i].Lat, lats[i], 1e-6) << "corner " << i + 1;
        EXPECT_NEAR(border.value()[i].Lat, lats[i], 1e-6) << "border point " << i + 1;
    }
}

// The projections of the map viewer's format that GDAL's reader lacks, each on a map of its own in the datum
// its grid is defined on: grid points 10 m to the pixel from a place in the grid's area, the border's places
// against PROJ's answer from the grid's definition written here by hand (the ellipsoid alone: the border
// is in the map's own datum). Van der Grinten is on the sphere of the ellipsoid's area, as the map viewer
// has it: gt-ozi/vandg.map puts the 180th meridian at 20015109.356 m, pi times that sphere's radius. (Given
// with +ellps instead of +datum, PROJ takes latitudes on that sphere as authalic ones, 0.19 degree apart.)
TEST(HandMadeMaps, ProjectionsOfTheViewersOwnArePlacedAsTheirDefinitionsPlaceThem) {
    struct Case {
        const char* projection;
        const char* datum;
        const char* setup;
        const char* proj;
        const char* own;
        geo::TLonLat place; // the image's top left corner
    } cases[] = {
        {"(BNG) British National Grid",
         "Ord Srvy Grt Britn",
         "Projection Setup,,,,,,,,,,",
         "+proj=tmerc +lat_0=49 +lon_0=-2 +k=0.9996012717 +x_0=400000 +y_0=-100000 +ellps=airy",
         "+proj=longlat +ellps=airy",
         {-1.5, 52.5}},
        {"(IG) Irish Grid",
         "Ireland 1965",
         "Projection Setup,,,,,,,,,,",
         "+proj=tmerc +lat_0=53.5 +lon_0=-8 +k=1.000035 +x_0=200000 +y_0=250000 +ellps=mod_airy",
         "+proj=longlat +ellps=mod_airy",
         {-7.5, 53.2}},
        {"(SUI) Swiss Grid",
         "CH-1903",
         "Projection Setup,,,,,,,,,,",
         "+proj=somerc +lat_0=46.95240555555556 +lon_0=7.439583333333333 +k_0=1 +x_0=600000 +y_0=200000 "
         "+ellps=bessel",
         "+proj=longlat +ellps=bessel",
         {8.2, 46.8}},
        {"(NZG) New Zealand Grid",
         "Geodetic Datum 1949",
         "Projection Setup,,,,,,,,,,",
         "+proj=nzmg +lat_0=-41 +lon_0=173 +x_0=2510000 +y_0=6023150 +ellps=intl",
         "+proj=longlat +ellps=intl",
         {174.7, -41.2}},
        {"(NZTM2) New Zealand TM 2000",
         "WGS 84",
         "Projection Setup,,,,,,,,,,",
         "+proj=tmerc +lat_0=0 +lon_0=173 +k=0.9996 +x_0=1600000 +y_0=10000000 +ellps=WGS84",
         "+proj=longlat +ellps=WGS84",
         {172.6, -43.5}},
        {"(SG) Swedish Grid",
         "RT 90",
         "Projection Setup,,,,,,,,,,",
         "+proj=tmerc +lat_0=0 +lon_0=15.80827777777778 +k=1 +x_0=1500000 +y_0=0 +ellps=bessel",
         "+proj=longlat +ellps=bessel",
         {18.0, 59.3}},
        {"Polyconic (American)",
         "WGS 84",
         "Projection Setup,30,-96,,5000,7000,,,,,",
         "+proj=poly +lat_0=30 +lon_0=-96 +x_0=5000 +y_0=7000 +ellps=WGS84",
         "+proj=longlat +ellps=WGS84",
         {-95, 31}},
        {"(A)Lambert Azimuthual Equal Area",
         "WGS 84",
         "Projection Setup,52,10,,4321000,3210000,,,,,",
         "+proj=laea +lat_0=52 +lon_0=10 +x_0=4321000 +y_0=3210000 +ellps=WGS84",
         "+proj=longlat +ellps=WGS84",
         {11, 50}},
        {"Van Der Grinten",
         "WGS 84",
         "Projection Setup,,20,,1000,2000,,,,,",
         "+proj=vandg +lon_0=20 +x_0=1000 +y_0=2000 +R_A +datum=WGS84",
         "+proj=longlat +ellps=WGS84",
         {25, 40}},
        {"(EQC) Equidistant Conic",
         "WGS 84",
         "Projection Setup,40,-100,,0,0,30,50,,,",
         "+proj=eqdc +lat_0=40 +lon_0=-100 +lat_1=30 +lat_2=50 +x_0=0 +y_0=0 +ellps=WGS84",
         "+proj=longlat +ellps=WGS84",
         {-99, 41}},
        {"Gnomonic",
         "WGS 84",
         "Projection Setup,45,10,,0,0,,,,,",
         "+proj=gnom +lat_0=45 +lon_0=10 +R=6378137",
         "+proj=longlat +ellps=WGS84",
         {11, 46}},
    };
    const int corners[][2] = {{0, 0}, {1000, 0}, {1000, 800}, {0, 800}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.projection);
        const geo::TLonLat origin = Proj(c.own, c.place.Lon, c.place.Lat, c.proj);
        auto plane = [&](double px, double py) {
            return std::pair{origin.Lon + px * 10, origin.Lat - py * 10};
        };
        const int at[][2] = {{50, 40}, {950, 60}, {940, 770}, {60, 760}, {500, 400}};
        std::vector<std::string> points;
        for (int i = 0; i < 5; ++i) {
            auto [x, y] = plane(at[i][0], at[i][1]);
            points.push_back(GridPoint(i + 1, at[i][0], at[i][1], x, y));
        }
        const auto item =
            MakeMap(std::string(c.datum) + ",WGS 84,   0.0000,   0.0000,WGS 84",
                    std::string("Map Projection,") + c.projection + ",PolyCal,No", c.setup, points);
        geo::TReferenceCache references;
        auto footprint = geo::ComputeFootprint(item, references, velmora::DefaultMaxFitPixels);
        ASSERT_TRUE(footprint) << footprint.error().Text;
        auto border = geo::BorderLonLats(item, references, velmora::DefaultMaxFitPixels);
        ASSERT_TRUE(border) << border.error().Text;
        double apart = 0;
        for (int i = 0; i < 4; ++i) {
            auto [x, y] = plane(corners[i][0], corners[i][1]);
            apart = std::max(apart, GroundMetres(border.value()[i], Proj(c.proj, x, y, c.own)));
        }
        EXPECT_LT(apart, 1.0);
        std::cout << c.projection << ": largest corner difference " << apart << " m\n";
    }
}

} // namespace
