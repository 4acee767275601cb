// The exported layer, read back through OGR as a GIS would read it.

#include "geo/FootprintExport.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

using testsupport::TempDir;

struct TCloseDataset {
    void operator()(GDALDataset* ds) const { GDALClose(ds); }
};
using TDataset = std::unique_ptr<GDALDataset, TCloseDataset>;

TDataset Open(const std::string& path) {
    return TDataset(
        static_cast<GDALDataset*>(GDALOpenEx(path.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr)));
}

mapfiles::TMapTexts Texts(const std::string& name) {
    mapfiles::TMapTexts t;
    for (size_t i = 0; i < t.size(); ++i)
        t[i] = "text " + std::to_string(i);
    t[mapfiles::colMapName] = name;
    return t;
}

// A footprint whose outline is its corners, as for any map that neither crosses the 180th meridian nor goes
// round a pole.
geo::TFootprint Footprint(std::vector<geo::TLonLat> corners, double rms) {
    geo::TFootprint f;
    f.Corners = corners;
    f.Outline = std::move(corners);
    f.RmsPixels = rms;
    f.MaxPixels = 2 * rms;
    return f;
}

// The polygons of a feature's geometry, a polygon or a multipolygon.
std::vector<const OGRPolygon*> Polygons(const OGRGeometry* g) {
    std::vector<const OGRPolygon*> parts;
    if (!g)
        return parts;
    if (wkbFlatten(g->getGeometryType()) == wkbPolygon)
        parts.push_back(g->toPolygon());
    else
        for (const OGRGeometry* part : g->toMultiPolygon())
            parts.push_back(part->toPolygon());
    return parts;
}

// Three maps: placed, placed with a name in code page 1251 ("Карта"), not placed.
struct TCollection {
    mapfiles::TMapTexts First = Texts("first"), Cyrillic = Texts("\xCA\xE0\xF0\xF2\xE0"),
                        Unplaced = Texts("lost");
    geo::Result<geo::TFootprint> FirstFootprint = Footprint({{30, 50}, {31, 50}, {31, 49}, {30, 49}}, 0.5);
    geo::Result<geo::TFootprint> CyrillicFootprint = Footprint({{-120, 33}, {-119, 33}, {-119, 34}}, 0);
    geo::Result<geo::TFootprint> NoFootprint = geo::Failure("unknown datum 'Mars'");

    std::vector<geo::TExportedMap> Maps() const {
        return {{&First, &FirstFootprint}, {&Cyrillic, &CyrillicFootprint}, {&Unplaced, &NoFootprint}};
    }
};

TEST(FootprintExport, GeoJsonAndGeoPackageHoldEveryMapWithItsFactsAndPolygon) {
    TempDir dir;
    const TCollection collection;
    for (const char* name : {"maps.geojson", "maps.gpkg"}) {
        SCOPED_TRACE(name);
        const std::string path = dir.file(name);
        ASSERT_TRUE(geo::WriteFootprints(path, collection.Maps()).ok());
        auto ds = Open(path);
        ASSERT_TRUE(ds);
        OGRLayer* layer = ds->GetLayerByName("footprints");
        ASSERT_NE(layer, nullptr);
        ASSERT_EQ(layer->GetFeatureCount(), 3);
        OGRFeatureDefn* defn = layer->GetLayerDefn();
        for (const char* caption : mapfiles::ColumnCaptions)
            EXPECT_GE(defn->GetFieldIndex(caption), 0) << caption;

        layer->ResetReading();
        std::unique_ptr<OGRFeature> f(layer->GetNextFeature());
        EXPECT_STREQ(f->GetFieldAsString("map name"), "first");
        EXPECT_STREQ(f->GetFieldAsString("datum"), "text 7");
        EXPECT_DOUBLE_EQ(f->GetFieldAsDouble(geo::RmsPixelsField), 0.5);
        const auto polygons = Polygons(f->GetGeometryRef());
        ASSERT_EQ(polygons.size(), 1u);
        const OGRLinearRing* ring = polygons[0]->getExteriorRing();
        ASSERT_EQ(ring->getNumPoints(), 5);  // closed
        EXPECT_FALSE(ring->isClockwise());   // the corners came clockwise
        EXPECT_DOUBLE_EQ(ring->getX(1), 31); // longitude first, as GIS order has it
        EXPECT_DOUBLE_EQ(ring->getY(1), 49);
        EXPECT_DOUBLE_EQ(ring->getX(4), ring->getX(0));

        f.reset(layer->GetNextFeature());
        EXPECT_STREQ(f->GetFieldAsString("map name"), "\xD0\x9A\xD0\xB0\xD1\x80\xD1\x82\xD0\xB0");

        f.reset(layer->GetNextFeature());
        EXPECT_STREQ(f->GetFieldAsString("map name"), "lost");
        EXPECT_EQ(f->GetGeometryRef(), nullptr);
        EXPECT_STREQ(f->GetFieldAsString(geo::FootprintErrorField), "unknown datum 'Mars'");
    }
}

TEST(FootprintExport, FormerFileIsReplacedWholeAndKeptWhenTheExportFails) {
    TempDir dir;
    const TCollection collection;
    const std::string path = dir.write("maps.geojson", "former");
    ASSERT_TRUE(geo::WriteFootprints(path, collection.Maps()).ok());
    auto ds = Open(path);
    ASSERT_TRUE(ds);
    EXPECT_EQ(ds->GetLayer(0)->GetFeatureCount(), 3);
    ds.reset();

    // Nothing is left beside the file.
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path()))
        ++entries;
    EXPECT_EQ(entries, 1u);

    const std::string kept = dir.write("kept.txt", "former");
    auto refused = geo::WriteFootprints(kept, collection.Maps());
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().Text.find("unknown format"), std::string::npos);
    std::ifstream in(kept);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "former");

    EXPECT_FALSE(geo::WriteFootprints(dir.file("no-such-folder/maps.gpkg"), collection.Maps()).ok());

    // An export given up halfway, its maps already on their way to the disk, removes what it wrote.
    for (const char* name : {"maps.geojson", "kept.gpkg"}) {
        SCOPED_TRACE(name);
        const std::string former = dir.write(name, "former");
        {
            auto writer = geo::TFootprintWriter::Create(former);
            ASSERT_TRUE(writer.ok());
            for (const auto& map : collection.Maps())
                ASSERT_TRUE(writer.value().Add(map).ok());
        }
        std::ifstream formerIn(former);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(formerIn), {}), "former");
    }
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"kept.gpkg", "kept.txt", "maps.geojson"}));
}

// Footprints as a GIS must draw them: within -180 and 180 degrees, cut at the 180th meridian, the whole
// world as the whole world, a map round a pole holding the pole, every outer ring counter-clockwise, every
// geometry valid as GEOS judges it, in both formats.
TEST(FootprintExport, GeometriesFollowRfc7946AndAreValid) {
    std::vector<geo::TLonLat> north, south;
    for (int k = 0; k < 16; ++k) {
        north.push_back({-180 + 22.5 * k + 10, 75});
        south.push_back({180 - 22.5 * k - 10, -70}); // westward
    }
    struct Case {
        const char* name;
        std::vector<geo::TLonLat> outline;
        size_t parts;
        double area;         // square degrees, all parts together
        double west, east;   // of all parts
        double south, north; // of all parts
    } cases[] = {
        {"clockwise", {{30, 50}, {31, 50}, {31, 49}, {30, 49}}, 1, 1, 30, 31, 49, 50},
        {"across the meridian",
         {{179.5, 60}, {-179.5, 60}, {-179.5, 59.2}, {179.5, 59.2}},
         2,
         0.8,
         -180,
         180,
         59.2,
         60},
        {"whole world, corners short of the meridian",
         {{-179.6, 80}, {0, 80}, {179.6, 80}, {179.6, -80}, {0, -80}, {-179.6, -80}},
         1,
         359.2 * 160,
         -179.6,
         179.6,
         -80,
         80},
        {"round the north pole", north, 1, 360 * 15, -180, 180, 75, 90},
        {"round the south pole", south, 1, 360 * 20, -180, 180, -90, -70},
    };
    TempDir dir;
    const mapfiles::TMapTexts texts = Texts("map");
    for (const char* file : {"shapes.geojson", "shapes.gpkg"}) {
        std::vector<geo::Result<geo::TFootprint>> footprints;
        footprints.reserve(std::size(cases));
        for (const auto& c : cases)
            footprints.emplace_back(Footprint(c.outline, 0));
        std::vector<geo::TExportedMap> maps;
        maps.reserve(footprints.size());
        for (const auto& f : footprints)
            maps.push_back({&texts, &f});
        ASSERT_TRUE(geo::WriteFootprints(dir.file(file), maps).ok());
        auto ds = Open(dir.file(file));
        ASSERT_TRUE(ds);
        OGRLayer* layer = ds->GetLayer(0);
        layer->ResetReading();
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(file) + ": " + c.name);
            std::unique_ptr<OGRFeature> f(layer->GetNextFeature());
            ASSERT_TRUE(f);
            const OGRGeometry* g = f->GetGeometryRef();
            const auto polygons = Polygons(g);
            ASSERT_EQ(polygons.size(), c.parts);
            OGREnvelope box;
            g->getEnvelope(&box);
            EXPECT_NEAR(box.MinX, c.west, 1e-9);
            EXPECT_NEAR(box.MaxX, c.east, 1e-9);
            EXPECT_NEAR(box.MinY, c.south, 1e-9);
            EXPECT_NEAR(box.MaxY, c.north, 1e-9);
            double area = 0;
            for (const OGRPolygon* p : polygons) {
                EXPECT_FALSE(p->getExteriorRing()->isClockwise());
                area += p->get_Area();
            }
            EXPECT_NEAR(area, c.area, 1e-6 * c.area);
            if (OGRGeometryFactory::haveGEOS()) {
                EXPECT_TRUE(g->IsValid());
            }
        }
    }
}

} // namespace
