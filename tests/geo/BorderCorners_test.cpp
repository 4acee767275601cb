#include "GeoFixtures.h"
#include "geo/BorderCorners.h"

#include <gtest/gtest.h>

namespace {

using namespace testsupport;

TEST(BorderCorners, LinesHaveTheMapViewersForm) {
    EXPECT_EQ(geo::FormatMMPLL(1, {-13.131390, 1.569273}), "MMPLL, 1, -13.131390,   1.569273");
    EXPECT_EQ(geo::FormatMMPLL(2, {180, 90}), "MMPLL, 2, 180.000000,  90.000000");
    EXPECT_EQ(geo::FormatMMPLL(3, {-117.6401024, -33.9027444}), "MMPLL, 3, -117.640102, -33.902744");
    EXPECT_EQ(geo::FormatMMPLL(12, {0, 0}), "MMPLL,12,   0.000000,   0.000000");
}

TEST(BorderCorners, WriteReplacesOnlyTheCornerLines) {
    const std::vector<geo::TLonLat> two = {{1, 2}, {3, 4}};
    const std::string a = "MMPLL, 1,   1.000000,   2.000000", b = "MMPLL, 2,   3.000000,   4.000000";
    struct Case {
        const char* name;
        mapfiles::TLines before;
        std::vector<geo::TLonLat> places;
        bool written;
        mapfiles::TLines after;
    } cases[] = {
        {"old corners replaced where they stood",
         {"x", "MMPNUM,2", "MMPXY,1,0,0", "MMPXY,2,5,5", "MMPLL,1, 9, 9", "MMPLL,2, 9, 9", "MM1B,1"},
         two,
         true,
         {"x", "MMPNUM,2", "MMPXY,1,0,0", "MMPXY,2,5,5", a, b, "MM1B,1"}},
        {"after default borders: inserted after the last point line",
         {"x", "MMPNUM,2", "MMPXY,1,0,0", "MMPXY,2,5,5", "MM1B,1"},
         two,
         true,
         {"x", "MMPNUM,2", "MMPXY,1,0,0", "MMPXY,2,5,5", a, b, "MM1B,1"}},
        {"corners standing apart from the points are gathered after them",
         {"MMPNUM,2", "MMPXY,1,0,0", "MMPLL,1, 9, 9", "MMPXY,2,5,5", "MM1B,1", "MMPLL,2, 9, 9"},
         two,
         true,
         {"MMPNUM,2", "MMPXY,1,0,0", "MMPXY,2,5,5", a, b, "MM1B,1"}},
        {"a border of no points leaves no corner",
         {"MMPNUM,0", "MMPLL,1, 9, 9", "MM1B,1"},
         {},
         true,
         {"MMPNUM,0", "MM1B,1"}},
        {"lines above MMPNUM are not the border's",
         {"MMPLL,1, 9, 9", "MMPNUM,0"},
         {},
         true,
         {"MMPLL,1, 9, 9", "MMPNUM,0"}},
        {"no MMPNUM: nothing changes",
         {"MMPXY,1,0,0", "MMPLL,1, 9, 9"},
         two,
         false,
         {"MMPXY,1,0,0", "MMPLL,1, 9, 9"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(geo::WriteMMPLL(c.before, c.places), c.written);
        EXPECT_EQ(c.before, c.after);
    }
}

// A file saved by the map viewer, its corner lines taken out and computed again, is the same file: every
// other line byte for byte, the corner lines in the same places and form, their numbers within the last of
// their six decimals (to the byte where they round alike, as in latlon-wgs84.map).
TEST(BorderCorners, ViewerSavedFilesComeBack) {
    for (const char* file : {"gt-ozi/latlon-wgs84.map", "gt-ozi/gk5-pul42.map", "gt-ozi/ace.map"}) {
        SCOPED_TRACE(file);
        const std::string path = std::string(VELMORA_FIXTURES_DIR "/maps/") + file;
        const auto original = ReadMap(path);
        auto item = ReadMap(path);
        mapfiles::TLines stripped;
        for (std::string_view line : item.Lines)
            if (line.substr(0, 5) != "MMPLL")
                stripped.push_back(line);
        item.Lines = stripped;
        geo::TReferenceCache references;
        auto places = geo::BorderLonLats(item, references, velmora::DefaultMaxFitPixels);
        ASSERT_TRUE(places) << places.error().Text;
        ASSERT_TRUE(geo::WriteMMPLL(item.Lines, places.value()));

        ASSERT_EQ(item.Lines.size(), original.Lines.size());
        const auto expected = FileMMPLL(original.Lines);
        const auto written = FileMMPLL(item.Lines);
        ASSERT_EQ(written.size(), expected.size());
        for (std::size_t i = 0; i < item.Lines.size(); ++i) {
            const std::string_view line = item.Lines[i], was = original.Lines[i];
            if (was.substr(0, 5) == "MMPLL")
                EXPECT_EQ(line.substr(0, 9), was.substr(0, 9)) << "line " << i + 1; // "MMPLL, 1,"
            else
                EXPECT_EQ(line, was) << "line " << i + 1;
        }
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_LE(DegreesApart(written[i], expected[i]), 0.0000015) << "corner " << i + 1;
    }
    auto item = ReadMap(VELMORA_FIXTURES_DIR "/maps/gt-ozi/latlon-wgs84.map");
    const auto original = item.Lines;
    geo::TReferenceCache references;
    ASSERT_TRUE(geo::WriteMMPLL(item.Lines,
                                geo::BorderLonLats(item, references, velmora::DefaultMaxFitPixels).value()));
    EXPECT_EQ(item.Lines, original);
}

} // namespace
