// The projections of the map viewer's format, each on a map of its own in the datum its grid is defined on:
// grid points 10 m to the pixel from a place in the grid's area, the border's places against PROJ's answer
// from the projection's definition written here by hand (the ellipsoid alone: the border is in the map's
// own datum). The national grids' definitions are EPSG's. Van der Grinten is on the sphere of the
// ellipsoid's area, as the map viewer has it: gt-ozi/vandg.map puts the 180th meridian at 20015109.356 m,
// pi times that sphere's radius. (Given with +ellps instead of +datum, PROJ takes latitudes on that sphere
// as authalic ones, 0.19 degree apart.) The other projections PROJ has on a sphere alone (gnomonic,
// near-sided perspective, Wagner IV) are on the sphere of the semi-major axis.

#include "GeoFixtures.h"
#include "geo/BorderCorners.h"
#include "geo/Footprint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <string>

namespace {

using namespace testsupport;

struct ProjectionCase {
    const char* projection;
    const char* datum;
    const char* setup;
    const char* proj;
    const char* own;
    geo::TLonLat place; // the image's top left corner
};

// The largest distance between the map's border corners and PROJ's places for them; fails the test when
// the map is not placed.
double LargestCornerDifference(const ProjectionCase& c) {
    const geo::TLonLat origin = Proj(c.own, c.place.Lon, c.place.Lat, c.proj);
    const auto item = GridMap(c.datum, c.projection, c.setup, origin.Lon, origin.Lat);
    geo::TReferenceCache references;
    auto border = geo::BorderLonLats(item, references, velmora::DefaultMaxFitPixels);
    EXPECT_TRUE(border) << border.error().Text;
    if (!border)
        return HUGE_VAL;
    double apart = 0;
    for (int i = 0; i < 4; ++i) {
        const double x = origin.Lon + ImageCorners[i][0] * 10.0, y = origin.Lat - ImageCorners[i][1] * 10.0;
        apart = std::max(apart, GroundMetres(border.value()[i], Proj(c.proj, x, y, c.own)));
    }
    return apart;
}

void ExpectPlacedWithinAMetre(const ProjectionCase& c) {
    SCOPED_TRACE(std::string(c.projection) + " / " + c.setup);
    const double apart = LargestCornerDifference(c);
    EXPECT_LT(apart, 1.0);
    std::cout << c.projection << ": largest corner difference " << apart << " m\n";
}

// The projections GDAL's reader of map files does not know, set by definitions of our own.
TEST(ViewerProjections, ProjectionsOfOurOwnArePlacedAsTheirDefinitionsPlaceThem) {
    const ProjectionCase cases[] = {
        {"(BNG) British National Grid",
         "Ord Srvy Grt Britn",
         "Projection Setup,,,,,,,,,,",
         "+proj=tmerc +lat_0=49 +lon_0=-2 +k=0.9996012717 +x_0=400000 +y_0=-100000 +ellps=airy",
         "+proj=longlat +ellps=airy",
         {-1.5, 52.5}},
        {"(IG) Irish Grid",
         "Ireland 1965",
         "Projection Setup,,,,,,,,,,",
         "+proj=tmerc +lat_0=53.5 +lon_0=-8 +k=1.000035 +x_0=200000 +y_0=250000 +ellps=mod_airy",
         "+proj=longlat +ellps=mod_airy",
         {-7.5, 53.2}},
        {"(SUI) Swiss Grid",
         "CH-1903",
         "Projection Setup,,,,,,,,,,",
         "+proj=somerc +lat_0=46.95240555555556 +lon_0=7.439583333333333 +k_0=1 +x_0=600000 +y_0=200000 "
         "+ellps=bessel",
         "+proj=longlat +ellps=bessel",
         {8.2, 46.8}},
        {"(NZG) New Zealand Grid",
         "Geodetic Datum 1949",
         "Projection Setup,,,,,,,,,,",
         "+proj=nzmg +lat_0=-41 +lon_0=173 +x_0=2510000 +y_0=6023150 +ellps=intl",
         "+proj=longlat +ellps=intl",
         {174.7, -41.2}},
        {"(NZTM2) New Zealand TM 2000",
         "WGS 84",
         "Projection Setup,,,,,,,,,,",
         "+proj=tmerc +lat_0=0 +lon_0=173 +k=0.9996 +x_0=1600000 +y_0=10000000 +ellps=WGS84",
         "+proj=longlat +ellps=WGS84",
         {172.6, -43.5}},
        {"(SG) Swedish Grid",
         "RT 90",
         "Projection Setup,,,,,,,,,,",
         "+proj=tmerc +lat_0=0 +lon_0=15.80827777777778 +k=1 +x_0=1500000 +y_0=0 +ellps=bessel",
         "+proj=longlat +ellps=bessel",
         {18.0, 59.3}},
        {"Polyconic (American)",
         "WGS 84",
         "Projection Setup,30,-96,,5000,7000,,,,,",
         "+proj=poly +lat_0=30 +lon_0=-96 +x_0=5000 +y_0=7000 +ellps=WGS84",
         "+proj=longlat +ellps=WGS84",
         {-95, 31}},
        {"(A)Lambert Azimuthual Equal Area",
         "WGS 84",
         "Projection Setup,52,10,,4321000,3210000,,,,,",
         "+proj=laea +lat_0=52 +lon_0=10 +x_0=4321000 +y_0=3210000 +ellps=WGS84",
         "+proj=longlat +ellps=WGS84",
         {11, 50}},
        {"Van Der Grinten",
         "WGS 84",
         "Projection Setup,,20,,1000,2000,,,,,",
         "+proj=vandg +lon_0=20 +x_0=1000 +y_0=2000 +R_A +datum=WGS84",
         "+proj=longlat +ellps=WGS84",
         {25, 40}},
        {"(EQC) Equidistant Conic",
         "WGS 84",
         "Projection Setup,40,-100,,0,0,30,50,,,",
         "+proj=eqdc +lat_0=40 +lon_0=-100 +lat_1=30 +lat_2=50 +x_0=0 +y_0=0 +ellps=WGS84",
         "+proj=longlat +ellps=WGS84",
         {-99, 41}},
        {"Gnomonic",
         "WGS 84",
         "Projection Setup,45,10,,0,0,,,,,",
         "+proj=gnom +lat_0=45 +lon_0=10 +R=6378137",
         "+proj=longlat +ellps=WGS84",
         {11, 46}},
        {"Vertical Near-Sided Perspective",
         "WGS 84",
         "Projection Setup,45,10,,1000,2000,,,35786000,,",
         "+proj=nsper +lat_0=45 +lon_0=10 +h=35786000 +x_0=1000 +y_0=2000 +R=6378137",
         "+proj=longlat +ellps=WGS84",
         {11, 46}},
        {"(WIV) Wagner IV",
         "WGS 84",
         "Projection Setup,,20,,1000,2000,,,,,",
         "+proj=wag4 +lon_0=20 +x_0=1000 +y_0=2000 +R=6378137",
         "+proj=longlat +ellps=WGS84",
         {25, 40}},
        {"Bonne",
         "WGS 84",
         "Projection Setup,,10,,1000,2000,45,,,,",
         "+proj=bonne +lat_1=45 +lon_0=10 +x_0=1000 +y_0=2000 +ellps=WGS84",
         "+proj=longlat +ellps=WGS84",
         {12, 50}},
        // The standard parallel given as the latitude of origin alone.
        {"Bonne",
         "WGS 84",
         "Projection Setup,45,10,,1000,2000,,,,,",
         "+proj=bonne +lat_1=45 +lon_0=10 +x_0=1000 +y_0=2000 +ellps=WGS84",
         "+proj=longlat +ellps=WGS84",
         {12, 50}},
        // EPSG:32100, NAD83 / Montana.
        {"(MT0) Montana State Plane Zone 2500",
         "NAD83",
         "Projection Setup,,,,,,,,,,",
         "+proj=lcc +lat_0=44.25 +lon_0=-109.5 +lat_1=49 +lat_2=45 +x_0=600000 +y_0=0 +ellps=GRS80",
         "+proj=longlat +ellps=GRS80",
         {-110.5, 46.6}},
        // EPSG:3003 and 3004, Monte Mario / Italy zone 1 and 2, on the Greenwich meridian as the map
        // viewer counts longitudes (EPSG's Monte Mario (Rome) counts them from Rome).
        {"(ITA1) Italy Grid Zone 1",
         "Rome 1940",
         "Projection Setup,,,,,,,,,,",
         "+proj=tmerc +lat_0=0 +lon_0=9 +k=0.9996 +x_0=1500000 +y_0=0 +ellps=intl",
         "+proj=longlat +ellps=intl",
         {9.2, 45.5}},
        {"(ITA2) Italy Grid Zone 2",
         "Rome 1940",
         "Projection Setup,,,,,,,,,,",
         "+proj=tmerc +lat_0=0 +lon_0=15 +k=0.9996 +x_0=2520000 +y_0=0 +ellps=intl",
         "+proj=longlat +ellps=intl",
         {14.2, 40.9}},
        {"(VICMAP-TM) Victoria Aust.(pseudo AMG)",
         "Australian Geodetic 1966",
         "Projection Setup,,,,,,,,,,",
         "+proj=tmerc +lat_0=0 +lon_0=145 +k=0.9996 +x_0=500000 +y_0=10000000 +ellps=aust_SA",
         "+proj=longlat +ellps=aust_SA",
         {144.9, -37.8}},
        // EPSG:3110, AGD66 / Vicgrid66, and EPSG:3111, GDA94 / Vicgrid.
        {"(VICGRID) Victoria Australia",
         "Australian Geodetic 1966",
         "Projection Setup,,,,,,,,,,",
         "+proj=lcc +lat_0=-37 +lon_0=145 +lat_1=-36 +lat_2=-38 +x_0=2500000 +y_0=4500000 +ellps=aust_SA",
         "+proj=longlat +ellps=aust_SA",
         {144.9, -37.8}},
        {"(VG94) VICGRID94 Victoria Australia",
         "Australian Geocentric 1994 (GDA94)",
         "Projection Setup,,,,,,,,,,",
         "+proj=lcc +lat_0=-37 +lon_0=145 +lat_1=-36 +lat_2=-38 +x_0=2500000 +y_0=2500000 +ellps=GRS80",
         "+proj=longlat +ellps=GRS80",
         {144.9, -37.8}},
    };
    for (const auto& c : cases)
        ExpectPlacedWithinAMetre(c);
}

// The projections GDAL's reader sets itself, the French grids among them from their own definitions.
TEST(ViewerProjections, ProjectionsOfGdalsReaderArePlacedAsTheirDefinitionsPlaceThem) {
    const ProjectionCase cases[] = {
        // EPSG:27571 to 27574, NTF (Paris) / Lambert zones I to IV, from the Paris meridian.
        {"(I) France Zone I",
         "NTF France",
         "Projection Setup,,,,,,,,,,",
         "+proj=lcc +lat_1=49.5 +lat_0=49.5 +lon_0=0 +k_0=0.999877341 +x_0=600000 +y_0=1200000 +pm=paris "
         "+ellps=clrk80ign",
         "+proj=longlat +ellps=clrk80ign",
         {2.3, 48.9}},
        {"(II) France Zone II",
         "NTF France",
         "Projection Setup,,,,,,,,,,",
         "+proj=lcc +lat_1=46.8 +lat_0=46.8 +lon_0=0 +k_0=0.99987742 +x_0=600000 +y_0=2200000 +pm=paris "
         "+ellps=clrk80ign",
         "+proj=longlat +ellps=clrk80ign",
         {3.0, 46.8}},
        {"(III) France Zone III",
         "NTF France",
         "Projection Setup,,,,,,,,,,",
         "+proj=lcc +lat_1=44.1 +lat_0=44.1 +lon_0=0 +k_0=0.999877499 +x_0=600000 +y_0=3200000 +pm=paris "
         "+ellps=clrk80ign",
         "+proj=longlat +ellps=clrk80ign",
         {4.8, 44.0}},
        {"(IV) France Zone IV",
         "NTF France",
         "Projection Setup,,,,,,,,,,",
         "+proj=lcc +lat_1=42.165 +lat_0=42.165 +lon_0=0 +k_0=0.99994471 +x_0=234.358 +y_0=4185861.369 "
         "+pm=paris +ellps=clrk80ign",
         "+proj=longlat +ellps=clrk80ign",
         {9.0, 42.2}},
        {"Mercator",
         "WGS 84",
         "Projection Setup,0,20,1,1000,2000,,,,,",
         "+proj=merc +lon_0=20 +k=1 +x_0=1000 +y_0=2000 +ellps=WGS84",
         "+proj=longlat +ellps=WGS84",
         {22, -33}},
        {"Transverse Mercator",
         "Pulkovo 1942 (1)",
         "Projection Setup,0,39,1,7500000,0,,,,,",
         "+proj=tmerc +lat_0=0 +lon_0=39 +k=1 +x_0=7500000 +y_0=0 +ellps=krass",
         "+proj=longlat +ellps=krass",
         {38, 55}},
        {"Lambert Conformal Conic",
         "WGS 84",
         "Projection Setup,0,152,1,2500000,100000,-24.666667,-27.333333,,,",
         "+proj=lcc +lat_0=0 +lon_0=152 +lat_1=-24.666667 +lat_2=-27.333333 +x_0=2500000 +y_0=100000 "
         "+ellps=WGS84",
         "+proj=longlat +ellps=WGS84",
         {151, -26}},
        {"Sinusoidal",
         "WGS 84",
         "Projection Setup,,30,,1000,2000,,,,,",
         "+proj=sinu +lon_0=30 +x_0=1000 +y_0=2000 +ellps=WGS84",
         "+proj=longlat +ellps=WGS84",
         {31, 10}},
        {"Albers Equal Area",
         "NAD27 CONUS",
         "Projection Setup,23,-96,,0,0,29.5,45.5,,,",
         "+proj=aea +lat_0=23 +lon_0=-96 +lat_1=29.5 +lat_2=45.5 +x_0=0 +y_0=0 +ellps=clrk66",
         "+proj=longlat +ellps=clrk66",
         {-100, 40}},
    };
    for (const auto& c : cases)
        ExpectPlacedWithinAMetre(c);
}

} // namespace
