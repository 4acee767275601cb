#include "geo/Footprint.h"

#include "geo/CalibrationPoints.h"
#include "geo/PlaneRings.h"
#include "mapfiles/Utils.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>

namespace geo {

bool TGeoreference::PixelToWgs84(double px, double py, TLonLat& out) const {
    TLonLat datum;
    return PixelToDatum(px, py, datum) && reference_->ToWgs84(fit_.X(px, py), fit_.Y(px, py), out);
}

bool TGeoreference::PixelToDatum(double px, double py, TLonLat& out) const {
    const double x = fit_.X(px, py), y = fit_.Y(px, py);
    if (!reference_->ToDatumLonLat(x, y, out))
        return false;
    if (reference_->IsGeographic())
        return true;
    // PROJ's inverse of some projections answers for a point beyond the edge of the earth's picture (an image
    // corner of a world map in Van der Grinten's or the sinusoidal projection) with a place that projects
    // somewhere else: only a place that projects back within a pixel of the point is on the earth.
    double backX = 0, backY = 0;
    const double pixel = std::sqrt(std::fabs(fit_.C[1] * fit_.C[5] - fit_.C[2] * fit_.C[4]));
    // Where the plane wraps round the earth, the place comes back a whole turn away on the other end.
    if (!reference_->FromDatumLonLat(out, backX, backY))
        return false;
    const double period = reference_->EastingPeriod();
    const double dx = period > 0 ? std::remainder(backX - x, period) : backX - x;
    return std::hypot(dx, backY - y) <= pixel;
}

namespace {

// Places along each edge of an outline round a pole.
constexpr int PolarEdgeSteps = 16;

// A fit in the image's own orientation turns the pixels' axes (x right, y down) into east and north the way
// a map is drawn; a mirrored one (east to the left) is what longitudes taken on the wrong side of the 180th
// meridian give.
bool Mirrored(const TPixelFit& fit) {
    return fit.C[1] * fit.C[5] - fit.C[2] * fit.C[4] > 0;
}

// The eastings moved by whole turns of the plane to lie within half a turn of the first point's.
std::vector<TTiePoint> Unwrapped(std::vector<TTiePoint> ties, double period) {
    for (auto& t : ties)
        t.X = ties.front().X + std::remainder(t.X - ties.front().X, period);
    return ties;
}

// On a plane that wraps round the earth: of the points as given and the points taken together across the
// line where it wraps (the 180th meridian on a latitude/longitude map), the fit that is not mirrored, then
// the one within the limit, then the closer one. A map of the whole world needs its eastings as given (its
// points lie more than half a turn apart), a map across that line needs them unwrapped. The mirrored fit
// comes last even when it is the closer one: stretched over a whole turn, it makes a point typed a degree off
// look a few pixels off.
Result<TPixelFit> FitAcrossTheWrap(const std::vector<TTiePoint>& ties, double period, double maxFitPixels) {
    auto given = FitPixels(ties);
    if (ties.empty())
        return given;
    auto unwrapped = FitPixels(Unwrapped(ties, period));
    if (!given || !unwrapped)
        return given ? given : unwrapped;
    auto rank = [&](const TPixelFit& f) {
        return std::tuple(Mirrored(f), f.MaxPixels > maxFitPixels, f.MaxPixels);
    };
    return rank(unwrapped.value()) < rank(given.value()) ? unwrapped : given;
}

} // namespace

Result<TGeoreference> Georeference(const mapfiles::TLines& lines, TReferenceCache& references,
                                   double maxFitPixels) {
    auto reference = references.Get(lines);
    if (!reference)
        return reference.error();
    const TMapReference& ref = *reference.value();

    // A point that gives its latitude and longitude is placed by them, as the map viewer does; grid
    // coordinates are the plane coordinates themselves.
    std::vector<TTiePoint> ties;
    for (const auto& p : ReadCalibrationPoints(lines)) {
        TTiePoint t{p.PixelX, p.PixelY, 0, 0};
        if (p.HasLonLat()) {
            if (!ref.FromDatumLonLat({*p.Lon, *p.Lat}, t.X, t.Y))
                return Failure("a calibration point cannot be projected");
        } else if (ref.IsGeographic()) {
            continue; // grid coordinates mean nothing without a projection
        } else {
            t.X = *p.Easting;
            t.Y = *p.Northing;
        }
        ties.push_back(t);
    }
    const double period = ref.EastingPeriod();
    auto fit = period > 0 ? FitAcrossTheWrap(ties, period, maxFitPixels) : FitPixels(ties);
    if (!fit)
        return fit.error();
    if (fit.value().MaxPixels > maxFitPixels)
        return Failure("calibration points disagree by " +
                       std::to_string(std::lround(fit.value().MaxPixels)) + " pixels");
    return TGeoreference(std::move(reference).value(), fit.value());
}

std::optional<std::vector<mapfiles::TMMPXY>> ReadBorder(const mapfiles::TLines& lines) {
    std::vector<mapfiles::TMMPXY> border;
    try {
        if (mapfiles::ReadMMPXY(lines, border))
            return border;
    } catch (const mapfiles::ConvertError&) {
        // a point line that does not hold numbers: no border either
    }
    return std::nullopt;
}

Result<std::vector<mapfiles::TMMPXY>> OutlinePixels(const mapfiles::TItemData& item) {
    auto border = ReadBorder(item.Lines);
    if (border && border->size() >= 3)
        return *border;
    if (item.ImgWidth > 0 && item.ImgHeight > 0)
        return std::vector<mapfiles::TMMPXY>{
            {0, 0}, {item.ImgWidth, 0}, {item.ImgWidth, item.ImgHeight}, {0, item.ImgHeight}};
    return Failure("no moving-map border and no image size");
}

Result<TFootprint> ComputeFootprint(const mapfiles::TItemData& item, TReferenceCache& references,
                                    double maxFitPixels) {
    auto georef = Georeference(item.Lines, references, maxFitPixels);
    if (!georef)
        return georef.error();
    auto outline = OutlinePixels(item);
    if (!outline)
        return outline.error();
    TFootprint footprint;
    footprint.RmsPixels = georef.value().Fit().RmsPixels;
    footprint.MaxPixels = georef.value().Fit().MaxPixels;
    const auto& pixels = outline.value();
    for (const auto& p : pixels) {
        TLonLat c;
        if (!georef.value().PixelToWgs84(p.X, p.Y, c))
            return Failure("a corner cannot be transformed to WGS 84");
        footprint.Corners.push_back(c);
    }
    const auto& corners = footprint.Corners;
    for (size_t i = 0; i < corners.size(); ++i) {
        footprint.Outline.push_back(corners[i]);
        const size_t j = (i + 1) % corners.size();
        if (std::fabs(corners[j].Lon - corners[i].Lon) <= 180)
            continue;
        // Across the meridian the middle lies beyond the nearer ends; the long way round, between them.
        TLonLat middle;
        if (georef.value().PixelToWgs84((pixels[i].X + pixels[j].X) / 2.0, (pixels[i].Y + pixels[j].Y) / 2.0,
                                        middle) &&
            middle.Lon > std::min(corners[i].Lon, corners[j].Lon) &&
            middle.Lon < std::max(corners[i].Lon, corners[j].Lon))
            footprint.Outline.push_back(middle);
    }
    TPole pole = TPole::None;
    ContinuousRing(footprint.Outline, &pole);
    if (pole == TPole::None)
        return footprint;
    // Round a pole the map's straight edges bend far from the lines between its corners in longitude and
    // latitude: the outline follows them.
    std::vector<TLonLat> bent;
    for (size_t i = 0; i < pixels.size(); ++i) {
        const size_t j = (i + 1) % pixels.size();
        for (int k = 0; k < PolarEdgeSteps; ++k) {
            const double t = static_cast<double>(k) / PolarEdgeSteps;
            TLonLat p;
            if (georef.value().PixelToWgs84(pixels[i].X + t * (pixels[j].X - pixels[i].X),
                                            pixels[i].Y + t * (pixels[j].Y - pixels[i].Y), p))
                bent.push_back(p);
        }
    }
    footprint.Outline = std::move(bent);
    return footprint;
}

} // namespace geo
