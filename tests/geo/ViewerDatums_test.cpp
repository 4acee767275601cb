// Every datum of the map viewer's table, each on the same UTM map: the corners in WGS 84 and the border in
// the map's own datum against PROJ's answer from the datum as the map viewer defines it, written here by
// hand: its ellipsoid (by PROJ's name where PROJ's has the same shape) and its three offsets to WGS 84, on
// the Greenwich meridian.

#include "GeoFixtures.h"
#include "geo/BorderCorners.h"
#include "geo/Footprint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <string>

namespace {

using namespace testsupport;

struct DatumCase {
    const char* datum; // as the map files spell it
    const char* proj;  // its ellipsoid and shift, for PROJ
};

// In the order of the map viewer's table, which keeps the families of a datum (NAD27, European 1950,
// Indian, Nahrwan, Pulkovo) together.
const DatumCase Datums[] = {
    {"Adindan", "+a=6378249.145 +rf=293.465 +towgs84=-162,-12,206"},
    {"Afgooye", "+ellps=krass +towgs84=-43,-163,45"},
    {"Ain el Abd 1970", "+ellps=intl +towgs84=-150,-251,-2"},
    {"Anna 1 Astro 1965", "+ellps=aust_SA +towgs84=-491,-22,435"},
    {"Arc 1950", "+a=6378249.145 +rf=293.465 +towgs84=-143,-90,-294"},
    {"Arc 1960", "+a=6378249.145 +rf=293.465 +towgs84=-160,-8,-300"},
    {"Ascension Island 1958", "+ellps=intl +towgs84=-207,107,52"},
    {"Astro B4 Sorol Atoll", "+ellps=intl +towgs84=114,-116,-333"},
    {"Astro Beacon 1945", "+ellps=intl +towgs84=145,75,-272"},
    {"Astro DOS 71/4", "+ellps=intl +towgs84=-320,550,-494"},
    {"Astronomic Stn 1952", "+ellps=intl +towgs84=124,-234,-25"},
    {"Australian Geodetic 1966", "+ellps=aust_SA +towgs84=-133,-48,148"},
    {"Australian Geodetic 1984", "+ellps=aust_SA +towgs84=-134,-48,149"},
    {"Australian Geocentric 1994 (GDA94)", "+ellps=GRS80 +towgs84=0,0,0"},
    {"Austrian", "+ellps=bessel +towgs84=594,84,471"},
    {"Bellevue (IGN)", "+ellps=intl +towgs84=-127,-769,472"},
    {"Bermuda 1957", "+ellps=clrk66 +towgs84=-73,213,296"},
    {"Bogota Observatory", "+ellps=intl +towgs84=307,304,-318"},
    {"Campo Inchauspe", "+ellps=intl +towgs84=-148,136,90"},
    {"Canton Astro 1966", "+ellps=intl +towgs84=298,-304,-375"},
    {"Cape", "+a=6378249.145 +rf=293.465 +towgs84=-136,-108,-292"},
    {"Cape Canaveral", "+ellps=clrk66 +towgs84=-2,150,181"},
    {"Carthage", "+a=6378249.145 +rf=293.465 +towgs84=-263,6,431"},
    {"CH-1903", "+ellps=bessel +towgs84=674,15,405"},
    {"Chatham 1971", "+ellps=intl +towgs84=175,-38,113"},
    {"Chua Astro", "+ellps=intl +towgs84=-134,229,-29"},
    {"Corrego Alegre", "+ellps=intl +towgs84=-206,172,-6"},
    {"Djakarta (Batavia)", "+ellps=bessel +towgs84=-377,681,-50"},
    {"DOS 1968", "+ellps=intl +towgs84=230,-199,-752"},
    {"Easter Island 1967", "+ellps=intl +towgs84=211,147,111"},
    {"Egypt", "+ellps=intl +towgs84=-130,-117,-151"},
    {"European 1950", "+ellps=intl +towgs84=-87,-98,-121"},
    {"European 1950 (Mean France)", "+ellps=intl +towgs84=-87,-96,-120"},
    {"European 1950 (Spain and Portugal)", "+ellps=intl +towgs84=-84,-107,-120"},
    {"European 1979", "+ellps=intl +towgs84=-86,-98,-119"},
    {"Finland Hayford", "+ellps=intl +towgs84=-78,-231,-97"},
    {"Gandajika Base", "+ellps=intl +towgs84=-133,-321,50"},
    {"Geodetic Datum 1949", "+ellps=intl +towgs84=84,-22,209"},
    {"GGRS 87", "+ellps=GRS80 +towgs84=-199.87,74.79,246.62"},
    {"Guam 1963", "+ellps=clrk66 +towgs84=-100,-248,259"},
    {"GUX 1 Astro", "+ellps=intl +towgs84=252,-209,-751"},
    {"Hartebeeshoek94", "+ellps=WGS84 +towgs84=0,0,0"},
    {"Hermannskogel", "+ellps=bessel +towgs84=653,-212,449"},
    {"Hjorsey 1955", "+ellps=intl +towgs84=-73,46,-86"},
    {"Hong Kong 1963", "+ellps=intl +towgs84=-156,-271,-189"},
    {"Hu-Tzu-Shan", "+ellps=intl +towgs84=-634,-549,-201"},
    {"Indian Bangladesh", "+ellps=evrst30 +towgs84=289,734,257"},
    {"Indian Thailand", "+ellps=evrst30 +towgs84=214,836,303"},
    {"Israeli", "+a=6378300.789 +rf=293.466 +towgs84=-235,-85,264"},
    {"Ireland 1965", "+ellps=mod_airy +towgs84=506,-122,611"},
    {"ISTS 073 Astro 1969", "+ellps=intl +towgs84=208,-435,-229"},
    {"Johnston Island", "+ellps=intl +towgs84=191,-77,-204"},
    {"Kandawala", "+ellps=evrst30 +towgs84=-97,787,86"},
    {"Kerguelen Island", "+ellps=intl +towgs84=145,-187,103"},
    {"Kertau 1948", "+ellps=evrst48 +towgs84=-11,851,5"},
    {"L.C. 5 Astro", "+ellps=clrk66 +towgs84=42,124,147"},
    {"Liberia 1964", "+a=6378249.145 +rf=293.465 +towgs84=-90,40,88"},
    {"Luzon Mindanao", "+ellps=clrk66 +towgs84=-133,-79,-72"},
    {"Luzon Philippines", "+ellps=clrk66 +towgs84=-133,-77,-51"},
    {"Mahe 1971", "+a=6378249.145 +rf=293.465 +towgs84=41,-220,-134"},
    {"Marco Astro", "+ellps=intl +towgs84=-289,-124,60"},
    {"Massawa", "+ellps=bessel +towgs84=639,405,60"},
    {"Merchich", "+a=6378249.145 +rf=293.465 +towgs84=31,146,47"},
    {"Midway Astro 1961", "+ellps=intl +towgs84=912,-58,1227"},
    {"Minna", "+a=6378249.145 +rf=293.465 +towgs84=-92,-93,122"},
    {"NAD27 Alaska", "+ellps=clrk66 +towgs84=-5,135,172"},
    {"NAD27 Bahamas", "+ellps=clrk66 +towgs84=-4,154,178"},
    {"NAD27 Canada", "+ellps=clrk66 +towgs84=-10,158,187"},
    {"NAD27 Canal Zone", "+ellps=clrk66 +towgs84=0,125,201"},
    {"NAD27 Caribbean", "+ellps=clrk66 +towgs84=-7,152,178"},
    {"NAD27 Central", "+ellps=clrk66 +towgs84=0,125,194"},
    {"NAD27 CONUS", "+ellps=clrk66 +towgs84=-8,160,176"},
    {"NAD27 Cuba", "+ellps=clrk66 +towgs84=-9,152,178"},
    {"NAD27 Greenland", "+ellps=clrk66 +towgs84=11,114,195"},
    {"NAD27 Mexico", "+ellps=clrk66 +towgs84=-12,130,190"},
    {"NAD27 San Salvador", "+ellps=clrk66 +towgs84=1,140,165"},
    {"NAD83", "+ellps=GRS80 +towgs84=0,0,0"},
    {"Nahrwn Masirah Ilnd", "+a=6378249.145 +rf=293.465 +towgs84=-247,-148,369"},
    {"Nahrwn Saudi Arbia", "+a=6378249.145 +rf=293.465 +towgs84=-231,-196,482"},
    {"Nahrwn United Arab", "+a=6378249.145 +rf=293.465 +towgs84=-249,-156,381"},
    {"Naparima BWI", "+ellps=intl +towgs84=-2,374,172"},
    {"NGO1948", "+a=6377492.0176 +rf=299.1528 +towgs84=315,-217,528"},
    {"NTF France", "+ellps=clrk80ign +towgs84=-168,-60,320"},
    {"Norsk", "+a=6377492.0176 +rf=299.1528 +towgs84=278,93,474"},
    {"NZGD1949", "+ellps=intl +towgs84=84,-22,209"},
    {"NZGD2000", "+ellps=WGS84 +towgs84=0,0,0"},
    {"Observatorio 1966", "+ellps=intl +towgs84=-425,-169,81"},
    {"Old Egyptian", "+ellps=helmert +towgs84=-130,110,-13"},
    {"Old Hawaiian", "+ellps=clrk66 +towgs84=61,-285,-181"},
    {"Oman", "+a=6378249.145 +rf=293.465 +towgs84=-346,-1,224"},
    {"Ord Srvy Grt Britn", "+ellps=airy +towgs84=375,-111,431"},
    {"Pico De Las Nieves", "+ellps=intl +towgs84=-307,-92,127"},
    {"Pitcairn Astro 1967", "+ellps=intl +towgs84=185,165,42"},
    {"Potsdam Rauenberg DHDN", "+ellps=bessel +towgs84=606,23,413"},
    {"Prov So Amrican 1956", "+ellps=intl +towgs84=-288,175,-376"},
    {"Prov So Chilean 1963", "+ellps=intl +towgs84=16,196,93"},
    {"Puerto Rico", "+ellps=clrk66 +towgs84=11,72,-101"},
    {"Pulkovo 1942 (1)", "+ellps=krass +towgs84=28,-130,-95"},
    {"Pulkovo 1942 (2)", "+ellps=krass +towgs84=28,-130,-95"},
    {"Qatar National", "+ellps=intl +towgs84=-128,-283,22"},
    {"Qornoq", "+ellps=intl +towgs84=164,138,-189"},
    {"Reunion", "+ellps=intl +towgs84=94,-948,-1262"},
    {"Rijksdriehoeksmeting", "+ellps=bessel +towgs84=593,26,478"},
    {"Rome 1940", "+ellps=intl +towgs84=-225,-65,9"},
    {"RT 90", "+ellps=bessel +towgs84=498,-36,568"},
    {"S42", "+ellps=krass +towgs84=28,-121,-77"},
    {"Santo (DOS)", "+ellps=intl +towgs84=170,42,84"},
    {"Sao Braz", "+ellps=intl +towgs84=-203,141,53"},
    {"Sapper Hill 1943", "+ellps=intl +towgs84=-355,16,74"},
    {"Schwarzeck", "+ellps=bess_nam +towgs84=616,97,-251"},
    {"South American 1969", "+a=6378160 +rf=298.25 +towgs84=-57,1,-41"},
    {"South Asia", "+ellps=fschr60m +towgs84=7,-10,-26"},
    {"Southeast Base", "+ellps=intl +towgs84=-499,-249,314"},
    {"Southwest Base", "+ellps=intl +towgs84=-104,167,-38"},
    {"Timbalai 1948", "+ellps=evrst30 +towgs84=-689,691,-46"},
    {"Tokyo", "+ellps=bessel +towgs84=-128,481,664"},
    {"Tristan Astro 1968", "+ellps=intl +towgs84=-632,438,-609"},
    {"Viti Levu 1916", "+a=6378249.145 +rf=293.465 +towgs84=51,391,-36"},
    {"Wake-Eniwetok 1960", "+ellps=hough +towgs84=101,52,-39"},
    {"WGS 72", "+ellps=WGS72 +towgs84=0,0,5"},
    {"WGS 84", "+ellps=WGS84 +towgs84=0,0,0"},
    {"Yacare", "+ellps=intl +towgs84=-155,171,37"},
    {"Zanderij", "+ellps=intl +towgs84=-265,120,-358"},
};

TEST(ViewerDatums, EveryDatumOfTheMapViewerPlacesAMapAsItsDefinitionDoes) {
    constexpr double x0 = 400000, y0 = 5600000; // UTM zone 33, 50.5 degrees north
    double largest = 0;
    for (const auto& d : Datums) {
        SCOPED_TRACE(d.datum);
        const auto item = GridMap(d.datum, "(UTM) Universal Transverse Mercator",
                                  "Projection Setup,,,,,,,,,,", x0, y0, "33");
        geo::TReferenceCache references;
        auto footprint = geo::ComputeFootprint(item, references, velmora::DefaultMaxFitPixels);
        ASSERT_TRUE(footprint) << footprint.error().Text;
        auto border = geo::BorderLonLats(item, references, velmora::DefaultMaxFitPixels);
        ASSERT_TRUE(border) << border.error().Text;
        const std::string utm = std::string("+proj=utm +zone=33 ") + d.proj;
        const std::string own = std::string("+proj=longlat ") + d.proj;
        for (int i = 0; i < 4; ++i) {
            const double x = x0 + ImageCorners[i][0] * 10.0, y = y0 - ImageCorners[i][1] * 10.0;
            const double wgs = GroundMetres(footprint.value().Corners[i], Proj(utm.c_str(), x, y));
            const double datum = GroundMetres(border.value()[i], Proj(utm.c_str(), x, y, own.c_str()));
            EXPECT_LT(wgs, 1.0) << "corner " << i + 1;
            EXPECT_LT(datum, 1.0) << "border point " << i + 1;
            largest = std::max({largest, wgs, datum});
        }
    }
    std::cout << "largest corner difference over every datum: " << largest << " m\n";
}

} // namespace
