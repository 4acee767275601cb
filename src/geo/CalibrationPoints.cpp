#include "geo/CalibrationPoints.h"

#include "mapfiles/Utils.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace geo {
namespace {

// Field positions of a point line:
// Point01,xy,X,Y,in,deg,LatDeg,LatMin,N|S,LonDeg,LonMin,E|W,grid,Zone,Easting,Northing,N|S
enum Field {
    fPixelX = 2,
    fPixelY = 3,
    fLatDeg = 6,
    fLatMin = 7,
    fLatHemisphere = 8,
    fLonDeg = 9,
    fLonMin = 10,
    fLonHemisphere = 11,
    fEasting = 14,
    fNorthing = 15,
    FieldCount
};

// A blank field is "not given"; a field that holds something other than a number is a fault.
enum class TRead { Blank, Number, Bad };

TRead ReadNumber(std::string_view text, double& value) {
    text = mapfiles::Trim(text);
    if (text.empty())
        return TRead::Blank;
    if (text.front() == '+')
        text.remove_prefix(1);
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && std::isfinite(value) ? TRead::Number
                                                                                         : TRead::Bad;
}

// Degrees and minutes with a hemisphere letter; the minutes may be blank. No value when the degrees are
// blank or a field is not a number.
std::optional<double> ReadAngle(const mapfiles::TFields& f, int deg, int min, int hemisphere, char negative) {
    double d = 0, m = 0;
    if (ReadNumber(f[deg], d) != TRead::Number || ReadNumber(f[min], m) == TRead::Bad)
        return std::nullopt;
    double value = std::fabs(d) + m / 60.0;
    const bool minus = std::signbit(d) != (mapfiles::Trim(f[hemisphere]) == std::string_view(&negative, 1));
    return minus ? -value : value;
}

} // namespace

std::vector<TCalibrationPoint> ReadCalibrationPoints(const mapfiles::TLines& lines) {
    std::vector<TCalibrationPoint> points;
    for (std::string_view line : lines) {
        if (line.substr(0, 5) != "Point")
            continue;
        const mapfiles::TFields f = mapfiles::SplitByComma(line);
        if (f.size() < FieldCount || mapfiles::Trim(f[1]) != "xy")
            continue;
        TCalibrationPoint p;
        if (ReadNumber(f[fPixelX], p.PixelX) != TRead::Number ||
            ReadNumber(f[fPixelY], p.PixelY) != TRead::Number)
            continue;
        p.Lat = ReadAngle(f, fLatDeg, fLatMin, fLatHemisphere, 'S');
        p.Lon = ReadAngle(f, fLonDeg, fLonMin, fLonHemisphere, 'W');
        if (!p.HasLonLat())
            p.Lon = p.Lat = std::nullopt;
        double e = 0, n = 0;
        if (ReadNumber(f[fEasting], e) == TRead::Number && ReadNumber(f[fNorthing], n) == TRead::Number) {
            p.Easting = e;
            p.Northing = n;
        }
        if (p.HasLonLat() || p.HasGrid())
            points.push_back(p);
    }
    return points;
}

} // namespace geo
