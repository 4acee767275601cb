#include "geo/FootprintExport.h"

#include "geo/PlaneRings.h"
#include "geo/TextEncoding.h"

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

platform::Error GdalFailure(const std::string& path, const std::string& what) {
    const char* reason = CPLGetLastErrorMsg();
    return platform::Error{0, path, what + (reason && *reason ? std::string(": ") + reason : std::string())};
}

struct TCloseDataset {
    void operator()(GDALDataset* ds) const { GDALClose(ds); }
};

// The polygons of a geometry that GEOS made valid; lines and points where an outline folded onto itself
// are left out.
void AddPolygons(const OGRGeometry& g, OGRMultiPolygon& into) {
    switch (wkbFlatten(g.getGeometryType())) {
    case wkbPolygon: {
        auto polygon = std::unique_ptr<OGRPolygon>(g.toPolygon()->clone());
        // RFC 7946: outer rings counter-clockwise, holes clockwise.
        for (int i = 0; i <= polygon->getNumInteriorRings(); ++i) {
            OGRLinearRing* ring = i == 0 ? polygon->getExteriorRing() : polygon->getInteriorRing(i - 1);
            if (ring->isClockwise() == (i == 0))
                ring->reverseWindingOrder();
        }
        into.addGeometryDirectly(polygon.release());
        break;
    }
    case wkbMultiPolygon:
    case wkbGeometryCollection:
        for (const OGRGeometry* part : g.toGeometryCollection())
            AddPolygons(*part, into);
        break;
    default:
        break;
    }
}

// An outline whose corners PROJ puts where the image lies off the earth (the corners of a world map in a
// projection with edges, such as the sinusoidal) can cross itself, which GIS programs refuse or misdraw:
// where GDAL has GEOS it mends the polygons.
std::unique_ptr<OGRMultiPolygon> Mended(std::unique_ptr<OGRMultiPolygon> multi) {
    if (!OGRGeometryFactory::haveGEOS())
        return multi;
    // GEOS says where a polygon crosses itself as a warning of its own; the export mends it instead.
    CPLPushErrorHandler(CPLQuietErrorHandler);
    const bool valid = multi->IsValid();
    const std::unique_ptr<OGRGeometry> made(valid ? nullptr : multi->MakeValid());
    CPLPopErrorHandler();
    if (!made)
        return multi;
    auto mended = std::make_unique<OGRMultiPolygon>();
    AddPolygons(*made, *mended);
    return mended;
}

// The footprint as GIS programs draw it right (RFC 7946 for GeoJSON): within -180 and 180 degrees, cut in
// two across the 180th meridian, counter-clockwise. A GeoPackage layer holds one geometry type, so there
// every footprint is a multipolygon; GeoJSON keeps a footprint of one part a plain polygon.
std::unique_ptr<OGRGeometry> Geometry(const TFootprint& footprint, bool alwaysMulti) {
    auto multi = std::make_unique<OGRMultiPolygon>();
    for (const auto& part : WorldPolygons(footprint.Outline)) {
        OGRLinearRing ring;
        for (const auto& c : part)
            ring.addPoint(c.Lon, c.Lat);
        ring.closeRings();
        OGRPolygon polygon;
        polygon.addRing(&ring);
        multi->addGeometry(&polygon);
    }
    multi = Mended(std::move(multi));
    if (multi->getNumGeometries() == 0)
        return nullptr;
    if (multi->getNumGeometries() == 1 && !alwaysMulti)
        return std::unique_ptr<OGRGeometry>(multi->getGeometryRef(0)->clone());
    return multi;
}

} // namespace

struct TFootprintWriter::TState {
    std::string Path; // the file's final name
    std::string Part; // the file while it is written
    std::unique_ptr<GDALDataset, TCloseDataset> Dataset;
    OGRLayer* Layer = nullptr; // owned by Dataset
    bool AlwaysMulti = false;
    bool Transaction = false;
    bool Failed = false;

    platform::Result<void> Start(GDALDriver& driver);
    platform::Result<void> Add(const TExportedMap& map);
    platform::Result<void> Finish();
    /// Closes and removes the part file.
    void Discard() {
        Dataset.reset();
        VSIUnlink(Part.c_str());
    }
};

platform::Result<void> TFootprintWriter::TState::Start(GDALDriver& driver) {
    Dataset.reset(driver.Create(Part.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
    if (!Dataset)
        return GdalFailure(Part, "cannot create the file");
    OGRSpatialReference wgs84;
    wgs84.SetWellKnownGeogCS("WGS84");
    wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    AlwaysMulti = EQUAL(driver.GetDescription(), "GPKG");
    Layer = Dataset->CreateLayer("footprints", &wgs84, AlwaysMulti ? wkbMultiPolygon : wkbPolygon, nullptr);
    if (!Layer)
        return GdalFailure(Part, "cannot create the layer");
    for (const char* caption : mapfiles::ColumnCaptions) {
        OGRFieldDefn field(caption, OFTString);
        if (Layer->CreateField(&field) != OGRERR_NONE)
            return GdalFailure(Part, "cannot create the field " + std::string(caption));
    }
    OGRFieldDefn error(FootprintErrorField, OFTString);
    OGRFieldDefn rms(RmsPixelsField, OFTReal);
    if (Layer->CreateField(&error) != OGRERR_NONE || Layer->CreateField(&rms) != OGRERR_NONE)
        return GdalFailure(Part, "cannot create the fields");
    // One transaction: a GeoPackage commits each feature on its own otherwise.
    Transaction = Layer->StartTransaction() == OGRERR_NONE;
    return {};
}

platform::Result<void> TFootprintWriter::TState::Add(const TExportedMap& map) {
    OGRFeature feature(Layer->GetLayerDefn());
    for (int i = 0; i < mapfiles::ColumnCount; ++i)
        feature.SetField(i, Utf8((*map.Texts)[static_cast<size_t>(i)]).c_str());
    const auto& footprint = *map.Footprint;
    const auto geometry = footprint.ok() ? Geometry(footprint.value(), AlwaysMulti) : nullptr;
    if (geometry) {
        feature.SetGeometry(geometry.get());
        feature.SetField(RmsPixelsField, footprint.value().RmsPixels);
    } else {
        feature.SetField(FootprintErrorField,
                         footprint.ok() ? "too few corners" : footprint.error().Text.c_str());
    }
    if (Layer->CreateFeature(&feature) != OGRERR_NONE)
        return GdalFailure(Part, "cannot write a feature");
    return {};
}

platform::Result<void> TFootprintWriter::TState::Finish() {
    if (Transaction && Layer->CommitTransaction() != OGRERR_NONE)
        return GdalFailure(Part, "cannot write the features");
    // Closing writes what is still buffered; GDAL reports a failure there only as its last error.
    CPLErrorReset();
    Dataset.reset();
    if (CPLGetLastErrorType() >= CE_Failure)
        return GdalFailure(Part, "cannot write the file");
    if (std::rename(Part.c_str(), Path.c_str()) != 0)
        return platform::Error::FromLastErrno(Path);
    return {};
}

TFootprintWriter::TFootprintWriter(std::unique_ptr<TState> state) : state_(std::move(state)) {}
TFootprintWriter::TFootprintWriter(TFootprintWriter&&) noexcept = default;
TFootprintWriter& TFootprintWriter::operator=(TFootprintWriter&&) noexcept = default;

TFootprintWriter::~TFootprintWriter() {
    if (state_)
        state_->Discard();
}

platform::Result<TFootprintWriter> TFootprintWriter::Create(const std::string& path) {
    const char* format = DriverFor(path);
    if (!format)
        return platform::Error{0, path, "unknown format: the file name must end in .geojson, .json or .gpkg"};
    GDALAllRegister();
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName(format);
    if (!driver)
        return platform::Error{0, path, std::string("GDAL has no ") + format + " driver"};

    // The file is built beside its final name (with the same extension, which the driver goes by), so that
    // a failed export leaves a former file as it was.
    auto state = std::make_unique<TState>();
    state->Path = path;
    state->Part =
        CPLResetExtension(path.c_str(), (std::string("part.") + CPLGetExtension(path.c_str())).c_str());
    VSIUnlink(state->Part.c_str());
    CPLErrorReset();
    if (auto started = state->Start(*driver); !started) {
        state->Discard();
        return started.error();
    }
    return TFootprintWriter(std::move(state));
}

platform::Result<void> TFootprintWriter::Add(const TExportedMap& map) {
    if (state_->Failed)
        return platform::Error{0, state_->Path, "the export failed before"};
    auto added = state_->Add(map);
    state_->Failed = !added;
    return added;
}

platform::Result<void> TFootprintWriter::Finish() {
    if (state_->Failed)
        return platform::Error{0, state_->Path, "the export failed before"};
    auto finished = state_->Finish();
    if (!finished)
        state_->Discard();
    // Finished or not, nothing is left to remove.
    state_.reset();
    return finished;
}

platform::Result<void> WriteFootprints(const std::string& path, const std::vector<TExportedMap>& maps) {
    auto writer = TFootprintWriter::Create(path);
    if (!writer)
        return writer.error();
    for (const auto& map : maps)
        if (auto added = writer.value().Add(map); !added)
            return added;
    return writer.value().Finish();
}

} // namespace geo
