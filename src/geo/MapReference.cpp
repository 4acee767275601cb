#include "geo/MapReference.h"

#include "geo/ViewerDatums.h"
#include "geo/ViewerProjections.h"
#include "mapfiles/Utils.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

namespace geo {
namespace {

constexpr std::size_t DatumLine = 4;
constexpr const char* LatLonProjectionLine = "Map Projection,Latitude/Longitude,PolyCal,No";

// GDAL reports through its error handler; these calls keep their messages to themselves and hand back
// the last one.
class TQuietGdal {
public:
    TQuietGdal() {
        CPLPushErrorHandler(CPLQuietErrorHandler);
        CPLErrorReset();
    }
    ~TQuietGdal() { CPLPopErrorHandler(); }
    TQuietGdal(const TQuietGdal&) = delete;
    TQuietGdal& operator=(const TQuietGdal&) = delete;
    std::string Message() const { return CPLGetLastErrorMsg(); }
};

bool StartsWith(std::string_view line, std::string_view prefix) {
    return line.substr(0, prefix.size()) == prefix;
}

std::string Field(std::string_view line, std::size_t index) {
    const mapfiles::TFields f = mapfiles::SplitByComma(line);
    if (f.size() <= index)
        return {};
    return std::string(mapfiles::Trim(f[index]));
}

// The lines that decide the reference, laid out as GDAL's reader expects a whole file: the datum as the fifth
// line, then the projection, its parameters and, for UTM, the point line that names the zone. Only these
// lines go in, so that they are also the key under which the reference is kept.
Result<std::vector<std::string>> HeaderLines(const mapfiles::TLines& lines) {
    if (lines.size() <= DatumLine)
        return Failure("no datum line");
    std::vector<std::string> header(DatumLine + 1);
    header[DatumLine] = std::string(lines[DatumLine]);
    std::string projection, setup;
    for (std::size_t i = DatumLine + 1; i < lines.size(); ++i) {
        if (projection.empty() && StartsWith(lines[i], "Map Projection"))
            projection = lines[i];
        else if (setup.empty() && StartsWith(lines[i], "Projection Setup"))
            setup = lines[i];
    }
    if (projection.empty())
        return Failure("no \"Map Projection\" line");
    // Files of some programs leave the parameters out where the projection needs none.
    header.push_back(projection);
    header.push_back(setup.empty() ? "Projection Setup," : setup);
    if (Field(projection, 1).find("(UTM)") == 0) {
        // The zone comes from the first point line that gives grid coordinates with zone and hemisphere.
        // GDAL would guess it from the MMPLL corners otherwise, which are the very lines recomputed here.
        for (std::string_view line : lines) {
            if (!StartsWith(line, "Point"))
                continue;
            const mapfiles::TFields f = mapfiles::SplitByComma(line);
            auto given = [&](std::size_t i) { return !mapfiles::Trim(f[i]).empty(); };
            if (f.size() >= 17 && given(2) && given(13) && given(14) && given(15) && given(16)) {
                header.push_back(std::string(line));
                break;
            }
        }
        if (header.size() == DatumLine + 3)
            return Failure("no UTM zone in the calibration points");
    }
    return header;
}

std::string JoinKey(const std::vector<std::string>& header) {
    std::string key;
    for (const auto& line : header) {
        key += line;
        key += '\n';
    }
    return key;
}

std::unique_ptr<OGRCoordinateTransformation> Transformation(const OGRSpatialReference& from,
                                                            const OGRSpatialReference& to) {
    return std::unique_ptr<OGRCoordinateTransformation>(OGRCreateCoordinateTransformation(&from, &to));
}

Result<std::shared_ptr<const TMapReference>> Make(const std::vector<std::string>& header) {
    TQuietGdal quiet;
    std::vector<const char*> cLines;
    cLines.reserve(header.size() + 1);
    for (const auto& line : header)
        cLines.push_back(line.c_str());
    cLines.push_back(nullptr);

    auto srs = std::make_unique<OGRSpatialReference>();
    const std::string datum = Field(header[DatumLine], 0);
    const std::string projection = Field(header[DatumLine + 1], 1);
    // GDAL takes the datum line's first field without looking: an empty one crashes it.
    if (datum.empty())
        return Failure("no datum");
    // GDAL's reader knows every datum of the format but not every projection: for those of our own it reads
    // the map as a latitude/longitude one, and the projection is set on that datum afterwards.
    const bool own = IsViewerProjection(projection);
    if (own)
        cLines[DatumLine + 1] = LatLonProjectionLine;
    if (srs->importFromOzi(cLines.data()) != OGRERR_NONE) {
        const std::string message = quiet.Message();
        if (message.find("Failed to find datum") != std::string::npos)
            return Failure("unknown datum \"" + datum + "\"");
        return Failure(message.empty() ? "the projection lines are incomplete" : message);
    }
    if (own && !SetViewerProjection(*srs, projection, header[DatumLine + 2]))
        return Failure("unsupported projection \"" + projection + "\"");
    if (srs->IsLocal() || !(srs->IsGeographic() || srs->IsProjected()))
        return Failure("unsupported projection \"" + projection + "\"");
    // The map viewer shifts every datum to WGS 84 by the three offsets of its own table, on the ellipsoid of
    // that table; GDAL's reader takes EPSG's datum where it knows a code, and PROJ would then pick a shift
    // of its own choosing. The reference rebuilt from its PROJ string holds nothing but the projection, the
    // ellipsoid and the shift: no datum identity left for PROJ to look a shift up for.
    char* definition = nullptr;
    srs->exportToProj4(&definition);
    const std::string exported = definition ? definition : "";
    CPLFree(definition);
    const auto proj = WithViewerDatum(exported, datum);
    if (!proj)
        return Failure("unknown datum \"" + datum + "\"");
    srs = std::make_unique<OGRSpatialReference>();
    if (exported.empty() || srs->importFromProj4(proj->c_str()) != OGRERR_NONE)
        return Failure("unsupported projection \"" + projection + "\"");
    srs->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);

    std::unique_ptr<OGRSpatialReference> geog(srs->CloneGeogCS());
    geog->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    OGRSpatialReference wgs84;
    wgs84.SetWellKnownGeogCS("WGS84");
    wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);

    auto toDatum = Transformation(*srs, *geog);
    auto fromDatum = Transformation(*geog, *srs);
    auto toWgs84 = Transformation(*srs, wgs84);
    if (!toDatum || !fromDatum || !toWgs84) {
        const std::string message = quiet.Message();
        return Failure("no transformation to WGS 84" + (message.empty() ? std::string() : ": " + message));
    }
    return std::shared_ptr<const TMapReference>(std::make_shared<TMapReference>(
        std::move(srs), std::move(toDatum), std::move(fromDatum), std::move(toWgs84)));
}

// A latitude/longitude map's plane runs on past the 180th meridian where the map crosses it, and a fit may
// put an image corner a hair beyond a pole: the place on the earth is the longitude taken round and the
// latitude held at the pole.
TLonLat OnTheEarth(double lon, double lat) {
    return {std::remainder(lon, 360.0), std::clamp(lat, -90.0, 90.0)};
}

bool Apply(OGRCoordinateTransformation& t, double x, double y, double& outX, double& outY) {
    double z = 0;
    int ok = 0;
    if (!t.Transform(1, &x, &y, &z, nullptr, &ok) || !ok)
        return false;
    outX = x;
    outY = y;
    return true;
}

} // namespace

TMapReference::TMapReference(std::unique_ptr<OGRSpatialReference> srs,
                             std::unique_ptr<OGRCoordinateTransformation> toDatum,
                             std::unique_ptr<OGRCoordinateTransformation> fromDatum,
                             std::unique_ptr<OGRCoordinateTransformation> toWgs84)
    : srs_(std::move(srs)), toDatum_(std::move(toDatum)), fromDatum_(std::move(fromDatum)),
      toWgs84_(std::move(toWgs84)), geographic_(srs_->IsGeographic()) {
    if (geographic_) {
        eastingPeriod_ = 360;
        return;
    }
    const char* method = srs_->GetAttrValue("PROJECTION");
    if (!method || (!EQUAL(method, SRS_PT_MERCATOR_1SP) && !EQUAL(method, SRS_PT_MERCATOR_2SP)))
        return;
    // Mercator's easting grows evenly with longitude: a degree's worth east of the central meridian, times
    // a whole turn.
    const double centre = srs_->GetNormProjParm(SRS_PP_CENTRAL_MERIDIAN, 0);
    double x0 = 0, x1 = 0, y = 0;
    if (FromDatumLonLat({centre, 0}, x0, y) && FromDatumLonLat({centre + 1, 0}, x1, y))
        eastingPeriod_ = 360 * (x1 - x0);
}

TMapReference::~TMapReference() = default;

bool TMapReference::ToDatumLonLat(double x, double y, TLonLat& out) const {
    if (IsGeographic()) {
        out = OnTheEarth(x, y);
        return true;
    }
    return Apply(*toDatum_, x, y, out.Lon, out.Lat);
}

bool TMapReference::FromDatumLonLat(const TLonLat& in, double& x, double& y) const {
    if (IsGeographic()) {
        x = in.Lon;
        y = in.Lat;
        return true;
    }
    return Apply(*fromDatum_, in.Lon, in.Lat, x, y);
}

bool TMapReference::ToWgs84(double x, double y, TLonLat& out) const {
    if (IsGeographic()) {
        const TLonLat place = OnTheEarth(x, y);
        x = place.Lon;
        y = place.Lat;
    }
    return Apply(*toWgs84_, x, y, out.Lon, out.Lat);
}

Result<std::shared_ptr<const TMapReference>> MakeMapReference(const mapfiles::TLines& lines) {
    auto header = HeaderLines(lines);
    if (!header)
        return header.error();
    return Make(header.value());
}

Result<std::shared_ptr<const TMapReference>> TReferenceCache::Get(const mapfiles::TLines& lines) {
    auto header = HeaderLines(lines);
    if (!header)
        return header.error();
    std::string key = JoinKey(header.value());
    auto it = made_.find(key);
    if (it == made_.end())
        it = made_.emplace(std::move(key), Make(header.value())).first;
    return it->second;
}

} // namespace geo
