#include "geo/ViewerDatums.h"

#include <cpl_conv.h>
#include <cpl_csv.h>

#include <array>
#include <iomanip>
#include <sstream>

namespace geo {
namespace {

// The parameters of a PROJ definition that say which datum it is on.
constexpr std::array<std::string_view, 11> DatumParameters = {
    "+datum=", "+ellps=", "+a=", "+b=", "+rf=", "+f=", "+es=", "+e=", "+towgs84=", "+pm=", "+nadgrids="};

bool IsDatumParameter(std::string_view token) {
    if (token == "+no_defs")
        return true;
    for (std::string_view p : DatumParameters)
        if (token.substr(0, p.size()) == p)
            return true;
    return false;
}

} // namespace

std::optional<std::string> WithViewerDatum(std::string_view definition, std::string_view datum) {
    const char* datums = CSVFilename("ozi_datum.csv");
    const std::string key(datum);
    auto field = [&](const char* column) {
        return std::string(CSVGetField(datums, "NAME", key.c_str(), CC_ApproxString, column));
    };
    const std::string ellipsoid = field("ELLIPSOID_CODE");
    if (field("NAME").empty() || ellipsoid.empty())
        return std::nullopt;
    const char* ellipsoids = CSVFilename("ozi_ellips.csv");
    auto shape = [&](const char* column) {
        return std::string(CSVGetField(ellipsoids, "ELLIPSOID_CODE", ellipsoid.c_str(), CC_Integer, column));
    };
    const std::string semiMajor = shape("A"), inverseFlattening = shape("INVF");
    if (CPLAtof(semiMajor.c_str()) <= 0 || CPLAtof(inverseFlattening.c_str()) <= 0)
        return std::nullopt;

    std::ostringstream out;
    out << std::setprecision(15);
    std::istringstream tokens{std::string(definition)};
    for (std::string token; tokens >> token;)
        if (!IsDatumParameter(token))
            out << token << ' ';
    // The offsets are whole metres in the table, some with a comment after them.
    out << "+a=" << CPLAtof(semiMajor.c_str()) << " +rf=" << CPLAtof(inverseFlattening.c_str())
        << " +towgs84=" << CPLAtof(field("DELTAX").c_str()) << ',' << CPLAtof(field("DELTAY").c_str()) << ','
        << CPLAtof(field("DELTAZ").c_str()) << " +no_defs";
    return out.str();
}

} // namespace geo
