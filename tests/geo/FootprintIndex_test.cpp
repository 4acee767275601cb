// The index finds exactly what a search of every footprint finds, across the 180th meridian too, and the
// exact tests behind it handle the cases a bounding box gets wrong.

#include "geo/FootprintIndex.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using geo::TBox;
using geo::TLonLat;
using Polygon = std::vector<TLonLat>;

// Quadrilaterals of a tilted, uneven shape spread over the world, many overlapping, some left unplaced.
std::vector<Polygon> RandomFootprints(size_t count) {
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> lon(-179, 179), lat(-80, 80), size(0.05, 4), skew(-0.3, 0.3);
    std::vector<Polygon> polygons(count);
    for (size_t i = 0; i < count; ++i) {
        if (i % 11 == 0)
            continue; // a map that could not be placed
        const double x = lon(rng), y = lat(rng), w = size(rng), h = size(rng), s = skew(rng);
        polygons[i] = {{x, y}, {x + w, y + s * h}, {x + w + s * w, y + h}, {x - s * w, y + h * (1 + s)}};
    }
    return polygons;
}

TEST(FootprintIndex, FindsWhatASearchOfEveryFootprintFinds) {
    const auto polygons = RandomFootprints(5000);
    const geo::TFootprintIndex index(polygons);
    std::mt19937 rng(4);
    std::uniform_real_distribution<double> lon(-180, 180), lat(-85, 85), size(0, 10);
    for (int q = 0; q < 300; ++q) {
        const TLonLat p{lon(rng), lat(rng)};
        std::vector<uint32_t> holding, meeting;
        const TBox box{p.Lon, p.Lat, p.Lon + size(rng), p.Lat + size(rng)};
        for (uint32_t i = 0; i < polygons.size(); ++i) {
            if (polygons[i].empty())
                continue;
            if (geo::PolygonHolds(polygons[i], p))
                holding.push_back(i);
            if (geo::PolygonMeets(polygons[i], box))
                meeting.push_back(i);
        }
        EXPECT_EQ(index.Holding(p), holding) << p.Lon << " " << p.Lat;
        EXPECT_EQ(index.Meeting(box), meeting) << p.Lon << " " << p.Lat;
    }
}

// A search that meets the maps one at a time, without an index, finds what the index finds, across the 180th
// meridian and for a whole-world map too.
TEST(FootprintHolds, FindsWhatTheIndexFinds) {
    auto polygons = RandomFootprints(2000);
    polygons.push_back({{179, 10}, {-179, 10}, {-179, 12}, {179, 12}});
    polygons.push_back({{-179.6, 80}, {0, 80}, {179.6, 80}, {179.6, -80}, {0, -80}, {-179.6, -80}});
    const geo::TFootprintIndex index(polygons);
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> lon(-180, 180), lat(-85, 85), edge(-1, 1);
    for (int q = 0; q < 300; ++q) {
        // Every third place near the 180th meridian.
        const TLonLat p{q % 3 == 0 ? 180 * (edge(rng) < 0 ? -1 : 1) + edge(rng) : lon(rng),
                        q % 3 == 0 ? 11 + edge(rng) : lat(rng)};
        std::vector<uint32_t> holding;
        for (uint32_t i = 0; i < polygons.size(); ++i)
            if (geo::FootprintHolds(polygons[i], p))
                holding.push_back(i);
        EXPECT_EQ(holding, index.Holding(p)) << p.Lon << " " << p.Lat;
    }
}

TEST(FootprintIndex, FootprintAcrossThe180thMeridianIsFoundOnBothSides) {
    const geo::TFootprintIndex index({{{179, 10}, {-179, 10}, {-179, 12}, {179, 12}}, {}});
    EXPECT_EQ(index.Holding({179.5, 11}), std::vector<uint32_t>{0});
    EXPECT_EQ(index.Holding({-179.5, 11}), std::vector<uint32_t>{0});
    // Read as plain longitudes it would span the whole world.
    EXPECT_TRUE(index.Holding({0, 11}).empty());
    EXPECT_EQ(index.Meeting({-179.8, 9, -179.6, 10.5}), std::vector<uint32_t>{0});
    EXPECT_TRUE(index.Meeting({-10, 0, 10, 20}).empty());
}

TEST(FootprintIndex, WholeWorldMapIsNotTakenForOneAcrossThe180thMeridian) {
    const geo::TFootprintIndex index({{{-180, 90}, {180, 90}, {180, -90}, {-180, -90}}});
    EXPECT_EQ(index.Holding({0, 0}), std::vector<uint32_t>{0});
    EXPECT_EQ(index.Holding({-117.5, 33.7}), std::vector<uint32_t>{0});
}

TEST(FootprintIndex, EmptyIndexFindsNothing) {
    const geo::TFootprintIndex none;
    EXPECT_TRUE(none.Holding({0, 0}).empty());
    const geo::TFootprintIndex unplaced({{}, {}});
    EXPECT_TRUE(unplaced.Meeting({-180, -90, 180, 90}).empty());
}

TEST(PolygonMeets, CasesWhereNoCornerLiesInTheOther) {
    const Polygon square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    // A thin diagonal band: its bounding box covers the corner box, the band itself does not.
    const Polygon band{{0, 0}, {1, 0}, {10, 9}, {10, 10}, {9, 10}, {0, 1}};
    struct {
        const char* What;
        const Polygon& Shape;
        TBox Box;
        bool Meets;
    } cases[] = {
        {"box inside the polygon", square, {4, 4, 6, 6}, true},
        {"polygon inside the box", square, {-1, -1, 11, 11}, true},
        {"a cross: edges meet, no corner inside", square, {-1, 4, 11, 6}, true},
        {"touching along an edge", square, {10, 2, 12, 3}, true},
        {"apart", square, {11, 11, 12, 12}, false},
        {"in the band's box, off the band", band, {7, 0, 9, 2}, false},
        {"across the band", band, {4, 4, 6, 6}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(geo::PolygonMeets(c.Shape, c.Box), c.Meets) << c.What;
}

} // namespace
