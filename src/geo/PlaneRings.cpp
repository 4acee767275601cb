#include "geo/PlaneRings.h"

#include <algorithm>
#include <cmath>

namespace geo {
namespace {

double TwiceArea(const std::vector<TLonLat>& ring) {
    double twice = 0;
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++)
        twice += ring[j].Lon * ring[i].Lat - ring[i].Lon * ring[j].Lat;
    return twice;
}

// The outline with continuous longitudes, and the longitude at which its closing step arrives back at its
// first place: a whole turn away from where it started when it goes round a pole.
struct TCurve {
    std::vector<TLonLat> Points;
    double ClosingLon = 0;
    double MeanLat = 0;

    explicit TCurve(const std::vector<TLonLat>& outline) {
        Points.push_back(outline.front());
        MeanLat = outline.front().Lat;
        for (size_t i = 1; i < outline.size(); ++i) {
            Points.push_back({Points.back().Lon + std::remainder(outline[i].Lon - outline[i - 1].Lon, 360.0),
                              outline[i].Lat});
            MeanLat += outline[i].Lat;
        }
        MeanLat /= static_cast<double>(outline.size());
        ClosingLon = Points.back().Lon + std::remainder(outline.front().Lon - outline.back().Lon, 360.0);
    }
    bool RoundAPole() const { return std::fabs(ClosingLon - Points.front().Lon) >= 180; }
    // The pole on the side of the earth where most of the outline lies.
    double PoleLat() const { return MeanLat >= 0 ? 90 : -90; }
};

// The part of the ring on one side of a meridian (Sutherland and Hodgman's clip by one half-plane). A
// footprint meets any meridian along one stretch, so the part is one piece.
std::vector<TLonLat> Clip(const std::vector<TLonLat>& ring, double lon, bool keepWest) {
    auto inside = [&](const TLonLat& p) { return keepWest ? p.Lon <= lon : p.Lon >= lon; };
    std::vector<TLonLat> out;
    for (size_t i = 0; i < ring.size(); ++i) {
        const TLonLat& a = ring[i];
        const TLonLat& b = ring[(i + 1) % ring.size()];
        if (inside(a))
            out.push_back(a);
        if (inside(a) != inside(b) && a.Lon != lon && b.Lon != lon) {
            const double t = (lon - a.Lon) / (b.Lon - a.Lon);
            out.push_back({lon, a.Lat + t * (b.Lat - a.Lat)});
        }
    }
    return out;
}

// Without places repeated one after the other (the clip gives them where a corner lies on the meridian),
// counter-clockwise; empty when nothing with area is left.
std::vector<TLonLat> Tidied(const std::vector<TLonLat>& ring) {
    std::vector<TLonLat> out;
    for (const auto& p : ring)
        if (out.empty() || p.Lon != out.back().Lon || p.Lat != out.back().Lat)
            out.push_back(p);
    while (out.size() > 1 && out.front().Lon == out.back().Lon && out.front().Lat == out.back().Lat)
        out.pop_back();
    if (out.size() < 3)
        return {};
    const double twice = TwiceArea(out);
    if (twice == 0)
        return {};
    if (twice < 0)
        std::reverse(out.begin(), out.end());
    return out;
}

// Round a pole: the curve cut where it meets the 180th meridian and laid from -180 to 180, then closed
// along the pole's line.
std::vector<TLonLat> PolarRing(const TCurve& curve) {
    std::vector<TLonLat> points = curve.Points;
    points.push_back({curve.ClosingLon, curve.Points.front().Lat});
    // Eastward from here; a curve that runs west is read backwards.
    if (curve.ClosingLon < curve.Points.front().Lon)
        std::reverse(points.begin(), points.end());
    const double start = points.front().Lon;
    const double meridian =
        start + std::fmod(std::fmod(180 - start, 360.0) + 360, 360.0); // first at or after
    std::vector<TLonLat> ring;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const TLonLat& a = points[i];
        const TLonLat& b = points[i + 1];
        if (a.Lon <= meridian && b.Lon > meridian) {
            const double t = (meridian - a.Lon) / (b.Lon - a.Lon);
            const TLonLat cut{meridian, a.Lat + t * (b.Lat - a.Lat)};
            // From the cut to the end, then round from the start again a turn further east, to the cut.
            ring.push_back(cut);
            ring.insert(ring.end(), points.begin() + static_cast<std::ptrdiff_t>(i) + 1, points.end());
            for (size_t k = 1; k <= i; ++k)
                ring.push_back({points[k].Lon + 360, points[k].Lat});
            ring.push_back({cut.Lon + 360, cut.Lat});
            break;
        }
    }
    if (ring.empty())
        return {};
    const double shift = -180 - ring.front().Lon;
    for (auto& p : ring)
        p.Lon += shift;
    ring.push_back({180, curve.PoleLat()});
    ring.push_back({-180, curve.PoleLat()});
    return ring;
}

} // namespace

std::vector<TLonLat> ContinuousRing(const std::vector<TLonLat>& outline, TPole* pole) {
    if (pole)
        *pole = TPole::None;
    if (outline.empty())
        return {};
    const TCurve curve(outline);
    if (!curve.RoundAPole())
        return curve.Points;
    if (pole)
        *pole = curve.PoleLat() > 0 ? TPole::North : TPole::South;
    std::vector<TLonLat> ring = curve.Points;
    ring.push_back({curve.ClosingLon, outline.front().Lat});
    ring.push_back({curve.ClosingLon, curve.PoleLat()});
    ring.push_back({ring.front().Lon, curve.PoleLat()});
    return ring;
}

std::vector<std::vector<TLonLat>> WorldPolygons(const std::vector<TLonLat>& outline) {
    if (outline.size() < 3)
        return {};
    const TCurve curve(outline);
    std::vector<std::vector<TLonLat>> parts;
    auto add = [&](const std::vector<TLonLat>& part) {
        auto tidied = Tidied(part);
        if (!tidied.empty())
            parts.push_back(std::move(tidied));
    };
    if (curve.RoundAPole()) {
        add(PolarRing(curve));
        return parts;
    }
    std::vector<TLonLat> ring = curve.Points;
    double west = ring.front().Lon, east = west;
    for (const auto& p : ring) {
        west = std::min(west, p.Lon);
        east = std::max(east, p.Lon);
    }
    if (east - west >= 360) {
        // Round the whole earth: centred on the prime meridian, what lies between the two 180th meridians.
        const double shift = -360 * std::round((west + east) / 720);
        for (auto& p : ring)
            p.Lon += shift;
        add(Clip(Clip(ring, 180, true), -180, false));
        return parts;
    }
    // Moved by whole turns so that its west end lies within [-180, 180).
    const double shift = -360 * std::floor((west + 180) / 360);
    for (auto& p : ring)
        p.Lon += shift;
    if (east + shift <= 180) {
        add(ring);
        return parts;
    }
    add(Clip(ring, 180, true));
    std::vector<TLonLat> beyond = Clip(ring, 180, false);
    for (auto& p : beyond)
        p.Lon -= 360;
    add(beyond);
    return parts;
}

} // namespace geo
