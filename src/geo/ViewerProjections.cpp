#include "geo/ViewerProjections.h"

#include "mapfiles/Utils.h"

#include <array>
#include <cstdlib>
#include <string>

namespace geo {
namespace {

// The fields of the "Projection Setup" line, a blank one as zero. Height is the viewpoint's height above
// the earth in metres, which only the near-sided perspective uses.
struct TSetup {
    double Lat0 = 0, Lon0 = 0, Scale = 1, FalseEasting = 0, FalseNorthing = 0, Lat1 = 0, Lat2 = 0, Height = 0;
    bool Lat1Given = false;
};

TSetup ReadSetup(std::string_view line) {
    const mapfiles::TFields f = mapfiles::SplitByComma(line);
    auto number = [&](std::size_t i, double blank) {
        if (f.size() <= i)
            return blank;
        const std::string text(mapfiles::Trim(f[i]));
        return text.empty() ? blank : std::atof(text.c_str());
    };
    const bool lat1Given = f.size() > 6 && !mapfiles::Trim(f[6]).empty();
    return {number(1, 0), number(2, 0), number(3, 1), number(4, 0), number(5, 0),
            number(6, 0), number(7, 0), number(8, 0), lat1Given};
}

struct TViewerProjection {
    const char* Name; // as the map files spell it after "Map Projection,"
    OGRErr (*Set)(OGRSpatialReference& srs, const TSetup& p);
};

// The grids' fixed parameters are their national definitions (the same as EPSG's for these grids).
const std::array<TViewerProjection, 20> Projections = {{
    {"(BNG) British National Grid",
     [](OGRSpatialReference& s, const TSetup&) { return s.SetTM(49, -2, 0.9996012717, 400000, -100000); }},
    {"(IG) Irish Grid",
     [](OGRSpatialReference& s, const TSetup&) { return s.SetTM(53.5, -8, 1.000035, 200000, 250000); }},
    {"(SUI) Swiss Grid",
     [](OGRSpatialReference& s, const TSetup&) {
         return s.SetSOC(46.95240555555556, 7.439583333333333, 600000, 200000);
     }},
    {"(NZG) New Zealand Grid",
     [](OGRSpatialReference& s, const TSetup&) { return s.SetNZMG(-41, 173, 2510000, 6023150); }},
    {"(NZTM2) New Zealand TM 2000",
     [](OGRSpatialReference& s, const TSetup&) { return s.SetTM(0, 173, 0.9996, 1600000, 10000000); }},
    // RT 90 2.5 gon V, the grid of the Swedish national maps.
    {"(SG) Swedish Grid",
     [](OGRSpatialReference& s, const TSetup&) { return s.SetTM(0, 15.808277777777777, 1, 1500000, 0); }},
    {"Polyconic (American)",
     [](OGRSpatialReference& s, const TSetup& p) {
         return s.SetPolyconic(p.Lat0, p.Lon0, p.FalseEasting, p.FalseNorthing);
     }},
    {"(A)Lambert Azimuthual Equal Area",
     [](OGRSpatialReference& s, const TSetup& p) {
         return s.SetLAEA(p.Lat0, p.Lon0, p.FalseEasting, p.FalseNorthing);
     }},
    {"Van Der Grinten", [](OGRSpatialReference& s,
                           const TSetup& p) { return s.SetVDG(p.Lon0, p.FalseEasting, p.FalseNorthing); }},
    {"(EQC) Equidistant Conic",
     [](OGRSpatialReference& s, const TSetup& p) {
         return s.SetEC(p.Lat1, p.Lat2, p.Lat0, p.Lon0, p.FalseEasting, p.FalseNorthing);
     }},
    {"Gnomonic",
     [](OGRSpatialReference& s, const TSetup& p) {
         return s.SetGnomonic(p.Lat0, p.Lon0, p.FalseEasting, p.FalseNorthing);
     }},
    // Seen from the height of the setup line straight above the origin, on the sphere of the ellipsoid's
    // semi-major axis; without a height there is no viewpoint.
    {"Vertical Near-Sided Perspective",
     [](OGRSpatialReference& s, const TSetup& p) {
         if (p.Height <= 0)
             return OGRErr(OGRERR_FAILURE);
         return s.SetVerticalPerspective(p.Lat0, p.Lon0, 0, p.Height, p.FalseEasting, p.FalseNorthing);
     }},
    // GDAL sets Wagner IV about the Greenwich meridian; the map's own central meridian goes in after it.
    {"(WIV) Wagner IV",
     [](OGRSpatialReference& s, const TSetup& p) {
         const OGRErr set = s.SetWagner(4, 0, p.FalseEasting, p.FalseNorthing);
         return set != OGRERR_NONE ? set : s.SetNormProjParm(SRS_PP_CENTRAL_MERIDIAN, p.Lon0);
     }},
    // Bonne has one standard parallel: the first latitude of the setup line, or the latitude of origin
    // where that is blank.
    {"Bonne",
     [](OGRSpatialReference& s, const TSetup& p) {
         return s.SetBonne(p.Lat1Given ? p.Lat1 : p.Lat0, p.Lon0, p.FalseEasting, p.FalseNorthing);
     }},
    // The state plane zone of Montana, one zone since 1983 (NAD83 / Montana), in metres.
    {"(MT0) Montana State Plane Zone 2500",
     [](OGRSpatialReference& s, const TSetup&) { return s.SetLCC(49, 45, 44.25, -109.5, 600000, 0); }},
    // Gauss-Boaga, the two zones of the Italian national grid (Monte Mario / Italy zone 1 and 2).
    {"(ITA1) Italy Grid Zone 1",
     [](OGRSpatialReference& s, const TSetup&) { return s.SetTM(0, 9, 0.9996, 1500000, 0); }},
    {"(ITA2) Italy Grid Zone 2",
     [](OGRSpatialReference& s, const TSetup&) { return s.SetTM(0, 15, 0.9996, 2520000, 0); }},
    // A zone of the Australian Map Grid's kind centred on Victoria's own meridian, 145 degrees east.
    {"(VICMAP-TM) Victoria Aust.(pseudo AMG)",
     [](OGRSpatialReference& s, const TSetup&) { return s.SetTM(0, 145, 0.9996, 500000, 10000000); }},
    // Victoria's Lambert grids, on AGD66 (VICGRID) and on GDA94 (VICGRID94): the same cone, other origins.
    {"(VICGRID) Victoria Australia",
     [](OGRSpatialReference& s, const TSetup&) { return s.SetLCC(-36, -38, -37, 145, 2500000, 4500000); }},
    {"(VG94) VICGRID94 Victoria Australia",
     [](OGRSpatialReference& s, const TSetup&) { return s.SetLCC(-36, -38, -37, 145, 2500000, 2500000); }},
}};

const TViewerProjection* Find(std::string_view name) {
    for (const auto& projection : Projections)
        if (name == projection.Name)
            return &projection;
    return nullptr;
}

} // namespace

bool IsViewerProjection(std::string_view name) {
    return Find(name) != nullptr;
}

bool SetViewerProjection(OGRSpatialReference& srs, std::string_view name, std::string_view setupLine) {
    const TViewerProjection* projection = Find(name);
    if (!projection)
        return false;
    srs.SetProjCS(projection->Name);
    return projection->Set(srs, ReadSetup(setupLine)) == OGRERR_NONE;
}

} // namespace geo
