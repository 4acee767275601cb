// The exported layer, read back through OGR as a GIS would read it.

#include "geo/FootprintExport.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <ogrsf_frmts.h>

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

// Three maps: placed, placed with a name in code page 1251 ("Карта"), not placed.
struct TCollection {
    mapfiles::TMapTexts First = Texts("first"), Cyrillic = Texts("\xCA\xE0\xF0\xF2\xE0"),
                        Unplaced = Texts("lost");
    geo::Result<geo::TFootprint> FirstFootprint =
        geo::TFootprint{{{30, 50}, {31, 50}, {31, 49}, {30, 49}}, 0.5, 1.0, {}};
    geo::Result<geo::TFootprint> CyrillicFootprint =
        geo::TFootprint{{{-120, 33}, {-119, 33}, {-119, 34}}, 0, 0, {}};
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
        const auto* polygon = f->GetGeometryRef()->toPolygon();
        const OGRLinearRing* ring = polygon->getExteriorRing();
        ASSERT_EQ(ring->getNumPoints(), 5);  // closed
        EXPECT_DOUBLE_EQ(ring->getX(1), 31); // longitude first, as GIS order has it
        EXPECT_DOUBLE_EQ(ring->getY(1), 50);
        EXPECT_DOUBLE_EQ(ring->getX(4), 30);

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
}

} // namespace
