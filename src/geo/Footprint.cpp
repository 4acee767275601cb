#include "geo/Footprint.h"

#include "geo/CalibrationPoints.h"
#include "mapfiles/Utils.h"

#include <algorithm>
#include <cmath>

namespace geo {

bool TGeoreference::PixelToWgs84(double px, double py, TLonLat& out) const {
    return reference_->ToWgs84(fit_.X(px, py), fit_.Y(px, py), out);
}

bool TGeoreference::PixelToDatum(double px, double py, TLonLat& out) const {
    return reference_->ToDatumLonLat(fit_.X(px, py), fit_.Y(px, py), out);
}

Result<TGeoreference> Georeference(const mapfiles::TLines& lines, TReferenceCache& references) {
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
    auto fit = FitPixels(ties);
    if (!fit)
        return fit.error();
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

Result<TFootprint> ComputeFootprint(const mapfiles::TItemData& item, TReferenceCache& references) {
    auto georef = Georeference(item.Lines, references);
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
    return footprint;
}

} // namespace geo
