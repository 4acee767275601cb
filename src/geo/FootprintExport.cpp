#include "geo/FootprintExport.h"

#include <cpl_conv.h>
#include <cpl_string.h>
#include <cpl_vsi.h>
#include <ogrsf_frmts.h>

#include <cstdio>
#include <memory>

namespace geo {
namespace {

const char* DriverFor(const std::string& path) {
    const std::string ext = CPLGetExtension(path.c_str());
    if (EQUAL(ext.c_str(), "geojson") || EQUAL(ext.c_str(), "json"))
        return "GeoJSON";
    if (EQUAL(ext.c_str(), "gpkg"))
        return "GPKG";
    return nullptr;
}

std::string Utf8(const std::string& bytes) {
    if (CPLIsUTF8(bytes.c_str(), static_cast<int>(bytes.size())))
        return bytes;
    char* recoded = CPLRecode(bytes.c_str(), "CP1251", CPL_ENC_UTF8);
    std::string text = recoded ? recoded : bytes;
    CPLFree(recoded);
    return text;
}

platform::Error GdalFailure(const std::string& path, const std::string& what) {
    const char* reason = CPLGetLastErrorMsg();
    return platform::Error{0, path, what + (reason && *reason ? std::string(": ") + reason : std::string())};
}

struct TCloseDataset {
    void operator()(GDALDataset* ds) const { GDALClose(ds); }
};

platform::Result<void> WriteLayer(GDALDriver& driver, const std::string& path,
                                  const std::vector<TExportedMap>& maps) {
    std::unique_ptr<GDALDataset, TCloseDataset> ds(
        driver.Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
    if (!ds)
        return GdalFailure(path, "cannot create the file");
    OGRSpatialReference wgs84;
    wgs84.SetWellKnownGeogCS("WGS84");
    wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    OGRLayer* layer = ds->CreateLayer("footprints", &wgs84, wkbPolygon, nullptr);
    if (!layer)
        return GdalFailure(path, "cannot create the layer");
    for (const char* caption : mapfiles::ColumnCaptions) {
        OGRFieldDefn field(caption, OFTString);
        if (layer->CreateField(&field) != OGRERR_NONE)
            return GdalFailure(path, "cannot create the field " + std::string(caption));
    }
    OGRFieldDefn error(FootprintErrorField, OFTString);
    OGRFieldDefn rms(RmsPixelsField, OFTReal);
    if (layer->CreateField(&error) != OGRERR_NONE || layer->CreateField(&rms) != OGRERR_NONE)
        return GdalFailure(path, "cannot create the fields");

    // One transaction: a GeoPackage commits each feature on its own otherwise.
    const bool transaction = layer->StartTransaction() == OGRERR_NONE;
    for (const auto& map : maps) {
        OGRFeature feature(layer->GetLayerDefn());
        for (int i = 0; i < mapfiles::ColumnCount; ++i)
            feature.SetField(i, Utf8((*map.Texts)[static_cast<size_t>(i)]).c_str());
        const auto& footprint = *map.Footprint;
        if (footprint.ok() && footprint.value().Corners.size() >= 3) {
            OGRLinearRing ring;
            for (const auto& c : footprint.value().Corners)
                ring.addPoint(c.Lon, c.Lat);
            ring.closeRings();
            OGRPolygon polygon;
            polygon.addRing(&ring);
            feature.SetGeometry(&polygon);
            feature.SetField(RmsPixelsField, footprint.value().RmsPixels);
        } else {
            feature.SetField(FootprintErrorField,
                             footprint.ok() ? "too few corners" : footprint.error().Text.c_str());
        }
        if (layer->CreateFeature(&feature) != OGRERR_NONE)
            return GdalFailure(path, "cannot write a feature");
    }
    if (transaction && layer->CommitTransaction() != OGRERR_NONE)
        return GdalFailure(path, "cannot write the features");
    // Closing writes what is still buffered; GDAL reports a failure there only as its last error.
    CPLErrorReset();
    ds.reset();
    if (CPLGetLastErrorType() >= CE_Failure)
        return GdalFailure(path, "cannot write the file");
    return {};
}

} // namespace

platform::Result<void> WriteFootprints(const std::string& path, const std::vector<TExportedMap>& maps) {
    const char* format = DriverFor(path);
    if (!format)
        return platform::Error{0, path, "unknown format: the file name must end in .geojson, .json or .gpkg"};
    GDALAllRegister();
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName(format);
    if (!driver)
        return platform::Error{0, path, std::string("GDAL has no ") + format + " driver"};

    // The file is built beside its final name (with the same extension, which the driver goes by), so that
    // a failed export leaves a former file as it was.
    const std::string part =
        CPLResetExtension(path.c_str(), (std::string("part.") + CPLGetExtension(path.c_str())).c_str());
    VSIUnlink(part.c_str());
    CPLErrorReset();
    auto written = WriteLayer(*driver, part, maps);
    if (!written) {
        VSIUnlink(part.c_str());
        return written;
    }
    if (std::rename(part.c_str(), path.c_str()) != 0) {
        auto error = platform::Error::FromLastErrno(path);
        VSIUnlink(part.c_str());
        return error;
    }
    return {};
}

} // namespace geo
