// Maps made for the test in two projections and three datums, their expected places computed by PROJ
// directly from the projection's own definition, and the maps that cannot be placed.

#include "GeoFixtures.h"
#include "geo/BorderCorners.h"
#include "geo/Footprint.h"
#include "geo/FootprintIndex.h"
#include "geo/PixelFit.h"

#include <gtest/gtest.h>
#include <ogr_spatialref.h>

#include <memory>

namespace {

using namespace testsupport;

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
        // The map viewer's own name, but its files say nothing of which zone.
        {"unsupported projection",
         MakeMap(wgs, "Map Projection,State Plane Coordinate System,PolyCal,No", setup, good),
         "unsupported projection \"State Plane Coordinate System\""},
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
// UTM zone 60 with grid points (100 m to the pixel from E 620000, N 6680000), one in Mercator about
// Greenwich with points in degrees (100 m to the pixel from E 19981849, N -1850570, its plane running past
// the meridian's easting). PROJ places the image corners from the same plane, written here by hand.
struct AcrossTheMeridian {
    const char* file;
    const char* proj;
    double x0, y0, perPixel;
    double lat; // a latitude across the map's middle
};
const AcrossTheMeridian Meridian[] = {
    {"hand-made/meridian-latlon.map", "+proj=longlat +datum=WGS84", 179.5, 60, 0.001, 59.6},
    {"hand-made/meridian-utm.map", "+proj=utm +zone=60 +datum=WGS84", 620000, 6680000, 100, 59.6},
    {"hand-made/meridian-mercator.map", "+proj=merc +datum=WGS84", 19981849, -1850570, 100, -16.8},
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
        for (const geo::TLonLat p : {geo::TLonLat{179.9, c.lat}, {-179.9, c.lat}, {180, c.lat}})
            EXPECT_EQ(index.Holding(p), std::vector<uint32_t>{0}) << p.Lon << " " << p.Lat;
        for (const geo::TLonLat p :
             {geo::TLonLat{0, c.lat}, {-0.1, c.lat}, {90, c.lat}, {-90, c.lat}, {179, c.lat}})
            EXPECT_TRUE(index.Holding(p).empty()) << p.Lon << " " << p.Lat;
    }
}

// Maps in projections whose plane runs on across the 180th meridian, 10 km wide, their left edge a few
// kilometres west of it, calibrated by grid points or by their latitudes and longitudes: every corner comes
// back within 180 degrees, each where PROJ puts it from the projection's definition, on the side of the
// meridian it lies on. Mercator about Greenwich has its plane run past the 180th meridian's own easting,
// and its points given in longitude lie at both ends of that plane.
TEST(HandMadeMaps, ProjectedMapsAcrossTheMeridianHaveTheirCornersOnBothSides) {
    struct Case {
        const char* projection;
        const char* setup;
        const char* proj;
        const char* zone;
        geo::TLonLat place; // the image's top left corner
        bool lonLatPoints;  // points given by latitude and longitude instead of grid coordinates
    } cases[] = {
        {"Mercator",
         "Projection Setup,0,180,1,0,0,,,,,",
         "+proj=merc +lon_0=180 +ellps=WGS84",
         "",
         {179.95, -17},
         false},
        {"Mercator",
         "Projection Setup,0,0,1,0,0,,,,,",
         "+proj=merc +lon_0=0 +ellps=WGS84",
         "",
         {179.95, -17},
         false},
        {"Mercator",
         "Projection Setup,,,,,,,,,,",
         "+proj=merc +lon_0=0 +ellps=WGS84",
         "",
         {179.95, -17},
         true},
        {"(UTM) Universal Transverse Mercator",
         "Projection Setup,,,,,,,,,,",
         "+proj=utm +zone=1 +ellps=WGS84",
         "1",
         {179.9, 65},
         false},
        {"(A)Lambert Azimuthual Equal Area",
         "Projection Setup,90,180,,0,0,,,,,",
         "+proj=laea +lat_0=90 +lon_0=180 +ellps=WGS84",
         "",
         {179.8, 85},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.projection) + " / " + c.setup +
                     (c.lonLatPoints ? " / points in degrees" : ""));
        const geo::TLonLat origin = Proj("+proj=longlat +ellps=WGS84", c.place.Lon, c.place.Lat, c.proj);
        auto item = GridMap("WGS 84", c.projection, c.setup, origin.Lon, origin.Lat, c.zone);
        if (c.lonLatPoints) {
            const int at[][2] = {{50, 40}, {950, 60}, {940, 770}, {60, 760}, {500, 400}};
            std::vector<std::string> points;
            points.reserve(std::size(at));
            for (int i = 0; i < 5; ++i) {
                const geo::TLonLat p =
                    Proj(c.proj, origin.Lon + at[i][0] * 10.0, origin.Lat - at[i][1] * 10.0);
                points.push_back(LonLatPoint(i + 1, at[i][0], at[i][1], p.Lon, p.Lat));
            }
            item = MakeMap("WGS 84,WGS 84,   0.0000,   0.0000,WGS 84",
                           std::string("Map Projection,") + c.projection + ",PolyCal,No", c.setup, points);
        }
        geo::TReferenceCache references;
        auto footprint = geo::ComputeFootprint(item, references, velmora::DefaultMaxFitPixels);
        ASSERT_TRUE(footprint) << footprint.error().Text;
        ASSERT_EQ(footprint.value().Corners.size(), 4u);
        int east = 0;
        for (int i = 0; i < 4; ++i) {
            const geo::TLonLat corner = footprint.value().Corners[i];
            const geo::TLonLat proj =
                Proj(c.proj, origin.Lon + ImageCorners[i][0] * 10.0, origin.Lat - ImageCorners[i][1] * 10.0);
            EXPECT_LT(GroundMetres(corner, proj), 1.0) << "corner " << i + 1;
            EXPECT_TRUE(corner.Lon >= -180 && corner.Lon <= 180) << corner.Lon;
            east += corner.Lon > 0 ? 1 : 0;
        }
        EXPECT_EQ(east, 2) << "the left corners east of the meridian, the right ones west of it";
        // The meridian where it crosses the map's middle is the map's; the other side of the earth is not.
        const geo::TLonLat middle = Proj(c.proj, origin.Lon + 5000, origin.Lat - 4000);
        const geo::TFootprintIndex index({footprint.value().Outline});
        EXPECT_EQ(index.Holding({180, middle.Lat}), std::vector<uint32_t>{0});
        EXPECT_EQ(index.Holding({-180, middle.Lat}), std::vector<uint32_t>{0});
        EXPECT_TRUE(index.Holding({0, middle.Lat}).empty());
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

} // namespace
