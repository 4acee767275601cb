// The corners computed from a map's calibration against the "MMPLL" lines that other programs wrote into
// the real fixture files: the map viewer itself (gt-ozi) and mapsoft2's converter.

#include "GeoFixtures.h"
#include "geo/BorderCorners.h"
#include "geo/Footprint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

namespace {

using namespace testsupport;

struct FixtureSet {
    const char* name;
    std::vector<const char*> files;
    // The largest difference allowed per corner; the measured largest is printed with each run.
    double degrees;
    double metres;
};

// Left out, and why: "Internet Maps.map" and "World.map" carry corners clamped to +-179.999 and +-179 degrees
// and to the poles, and "worldsinus.map" gives the poles for image corners that lie off the earth in its
// projection; none of them is a place that a fit can reproduce.
const std::vector<FixtureSet> Sets = {
    // Saved by the map viewer: agreement to its six decimals.
    {"gt-ozi",
     {"ace.map", "gk5-pul42.map", "latlon-wgs84.map", "lcc-2.map", "mer.map", "testSAS.map",
      "utm11-nad27.map", "Demo1.map"},
     0.000005,
     0.6},
    // Written by a converter that puts the sheet's nominal corners (whole minutes) into MMPLL while the
    // border
    // pixels are rounded: agreement within a pixel of these scans.
    {"mapsoft2",
     {"9410_4633_14.map", "m47-022.map", "o37-122.map", "out1.map", "ozi1.map", "ozi1b.map", "ozi2.map",
      "ozi2a.map", "ozi3.map", "ms2cnv/ozi3.map"},
     0.001,
     70},
};

TEST(FixtureCorners, ComputedBorderAgreesWithTheFilesMMPLLInTheMapsDatum) {
    for (const auto& set : Sets) {
        double worstDeg = 0, worstM = 0;
        for (const char* file : set.files) {
            const std::string path = std::string(VELMORA_FIXTURES_DIR "/maps/") + set.name + "/" + file;
            SCOPED_TRACE(path);
            const auto item = ReadMap(path);
            const auto expected = FileMMPLL(item.Lines);
            geo::TReferenceCache references;
            auto computed = geo::BorderLonLats(item, references, velmora::DefaultMaxFitPixels);
            ASSERT_TRUE(computed) << computed.error().Text;
            ASSERT_EQ(computed.value().size(), expected.size());
            for (std::size_t i = 0; i < expected.size(); ++i) {
                const double deg = DegreesApart(computed.value()[i], expected[i]);
                const double m = GroundMetres(computed.value()[i], expected[i]);
                EXPECT_LE(deg, set.degrees) << "corner " << i + 1;
                EXPECT_LE(m, set.metres) << "corner " << i + 1;
                worstDeg = std::max(worstDeg, deg);
                worstM = std::max(worstM, m);
            }
        }
        std::cout << set.name << ": largest corner difference " << worstDeg << " degrees, " << worstM
                  << " m\n";
    }
}

// The footprint is in WGS 84: it matches the file's corners once they are shifted from the map's datum, and
// for a map on another datum it is not the MMPLL itself (the shift is tens to hundreds of metres).
TEST(FixtureCorners, FootprintIsTheBorderInWgs84) {
    for (const auto& set : Sets) {
        for (const char* file : set.files) {
            const std::string path = std::string(VELMORA_FIXTURES_DIR "/maps/") + set.name + "/" + file;
            SCOPED_TRACE(path);
            const auto item = ReadMap(path);
            geo::TReferenceCache references;
            auto footprint = geo::ComputeFootprint(item, references, velmora::DefaultMaxFitPixels);
            ASSERT_TRUE(footprint) << footprint.error().Text;
            auto reference = references.Get(item.Lines);
            ASSERT_TRUE(reference);
            const auto& ref = *reference.value();
            const auto expected = FileMMPLL(item.Lines);
            ASSERT_EQ(footprint.value().Corners.size(), expected.size());
            for (std::size_t i = 0; i < expected.size(); ++i) {
                double x = 0, y = 0;
                geo::TLonLat shifted;
                ASSERT_TRUE(ref.FromDatumLonLat(expected[i], x, y));
                ASSERT_TRUE(ref.ToWgs84(x, y, shifted));
                EXPECT_LE(DegreesApart(footprint.value().Corners[i], shifted), set.degrees)
                    << "corner " << i + 1;
            }
        }
    }
    // gk5-pul42 is on Pulkovo 1942: its WGS 84 corners lie some 120 m from the file's own.
    const auto item = ReadMap(VELMORA_FIXTURES_DIR "/maps/gt-ozi/gk5-pul42.map");
    geo::TReferenceCache references;
    auto footprint = geo::ComputeFootprint(item, references, velmora::DefaultMaxFitPixels);
    ASSERT_TRUE(footprint);
    const double apart = GroundMetres(footprint.value().Corners[0], FileMMPLL(item.Lines)[0]);
    EXPECT_GT(apart, 50);
    EXPECT_LT(apart, 300);
}

} // namespace
