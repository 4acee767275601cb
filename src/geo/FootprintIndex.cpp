#include "geo/FootprintIndex.h"

#include <algorithm>
#include <cmath>

namespace geo {
namespace {

// Children per node: wide nodes keep the tree shallow, and a box test is cheap.
constexpr size_t Fanout = 16;

TBox BoxOf(const std::vector<TLonLat>& polygon);

double Area(const std::vector<TLonLat>& polygon) {
    double twice = 0;
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++)
        twice += polygon[j].Lon * polygon[i].Lat - polygon[i].Lon * polygon[j].Lat;
    return std::fabs(twice) / 2;
}

// A footprint across the 180th meridian has corners on both sides of it, its longitudes jumping by nearly a
// turn: moved onto one side, it is narrow again. A map of the whole world jumps from -180 to 180 as well, but
// moved it would have no area left, and stays as it is.
void Unwrap(std::vector<TLonLat>& polygon) {
    std::vector<TLonLat> moved = polygon;
    for (size_t i = 1; i < moved.size(); ++i) {
        while (moved[i].Lon - moved[i - 1].Lon > 180)
            moved[i].Lon -= 360;
        while (moved[i].Lon - moved[i - 1].Lon < -180)
            moved[i].Lon += 360;
    }
    const TBox was = BoxOf(polygon), now = BoxOf(moved);
    if (now.MaxLon - now.MinLon < was.MaxLon - was.MinLon && Area(moved) > Area(polygon) * 1e-6)
        polygon = std::move(moved);
}

TBox BoxOf(const std::vector<TLonLat>& polygon) {
    TBox b{polygon[0].Lon, polygon[0].Lat, polygon[0].Lon, polygon[0].Lat};
    for (const auto& p : polygon) {
        b.MinLon = std::min(b.MinLon, p.Lon);
        b.MaxLon = std::max(b.MaxLon, p.Lon);
        b.MinLat = std::min(b.MinLat, p.Lat);
        b.MaxLat = std::max(b.MaxLat, p.Lat);
    }
    return b;
}

TBox Union(const TBox& a, const TBox& b) {
    return {std::min(a.MinLon, b.MinLon), std::min(a.MinLat, b.MinLat), std::max(a.MaxLon, b.MaxLon),
            std::max(a.MaxLat, b.MaxLat)};
}

double Cross(const TLonLat& o, const TLonLat& a, const TLonLat& b) {
    return (a.Lon - o.Lon) * (b.Lat - o.Lat) - (a.Lat - o.Lat) * (b.Lon - o.Lon);
}

bool SegmentsMeet(const TLonLat& a, const TLonLat& b, const TLonLat& c, const TLonLat& d) {
    const double d1 = Cross(c, d, a), d2 = Cross(c, d, b), d3 = Cross(a, b, c), d4 = Cross(a, b, d);
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0)))
        return true;
    // Touching and collinear cases: an end point on the other segment.
    auto onSegment = [](const TLonLat& p, const TLonLat& q, const TLonLat& r) {
        return std::min(p.Lon, q.Lon) <= r.Lon && r.Lon <= std::max(p.Lon, q.Lon) &&
               std::min(p.Lat, q.Lat) <= r.Lat && r.Lat <= std::max(p.Lat, q.Lat);
    };
    return (d1 == 0 && onSegment(c, d, a)) || (d2 == 0 && onSegment(c, d, b)) ||
           (d3 == 0 && onSegment(a, b, c)) || (d4 == 0 && onSegment(a, b, d));
}

// The polygon holds the point or one of its copies a turn east and west.
bool HoldsAnyTurn(const std::vector<TLonLat>& polygon, const TLonLat& p) {
    for (double shift : {0.0, 360.0, -360.0})
        if (PolygonHolds(polygon, {p.Lon + shift, p.Lat}))
            return true;
    return false;
}

} // namespace

bool PolygonHolds(const std::vector<TLonLat>& polygon, const TLonLat& p) {
    bool inside = false;
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const TLonLat& a = polygon[i];
        const TLonLat& b = polygon[j];
        if ((a.Lat > p.Lat) != (b.Lat > p.Lat) &&
            p.Lon < (b.Lon - a.Lon) * (p.Lat - a.Lat) / (b.Lat - a.Lat) + a.Lon)
            inside = !inside;
    }
    return inside;
}

bool PolygonMeets(const std::vector<TLonLat>& polygon, const TBox& box) {
    if (polygon.empty() || !BoxOf(polygon).Meets(box))
        return false;
    for (const auto& p : polygon)
        if (box.Holds(p))
            return true;
    const TLonLat corners[4] = {{box.MinLon, box.MinLat},
                                {box.MaxLon, box.MinLat},
                                {box.MaxLon, box.MaxLat},
                                {box.MinLon, box.MaxLat}};
    // The rectangle inside the polygon, or their edges crossing.
    if (PolygonHolds(polygon, corners[0]))
        return true;
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++)
        for (int k = 0; k < 4; ++k)
            if (SegmentsMeet(polygon[j], polygon[i], corners[k], corners[(k + 1) % 4]))
                return true;
    return false;
}

bool FootprintHolds(std::vector<TLonLat> polygon, const TLonLat& p) {
    if (polygon.empty())
        return false;
    Unwrap(polygon);
    const TBox box = BoxOf(polygon);
    const bool near = box.Holds(p) || box.Holds({p.Lon + 360, p.Lat}) || box.Holds({p.Lon - 360, p.Lat});
    return near && HoldsAnyTurn(polygon, p);
}

TFootprintIndex::TFootprintIndex(std::vector<std::vector<TLonLat>> polygons)
    : polygons_(std::move(polygons)) {
    boxes_.resize(polygons_.size());
    for (size_t i = 0; i < polygons_.size(); ++i) {
        if (polygons_[i].empty())
            continue;
        Unwrap(polygons_[i]);
        boxes_[i] = BoxOf(polygons_[i]);
        order_.push_back(static_cast<uint32_t>(i));
    }
    if (order_.empty())
        return;

    // Sort-tile-recursive packing: vertical slices by longitude, each sorted by latitude, cut into leaves.
    auto centreLon = [&](uint32_t id) { return boxes_[id].MinLon + boxes_[id].MaxLon; };
    auto centreLat = [&](uint32_t id) { return boxes_[id].MinLat + boxes_[id].MaxLat; };
    std::sort(order_.begin(), order_.end(),
              [&](uint32_t a, uint32_t b) { return centreLon(a) < centreLon(b); });
    const size_t leaves = (order_.size() + Fanout - 1) / Fanout;
    const auto slices = static_cast<size_t>(std::ceil(std::sqrt(static_cast<double>(leaves))));
    const size_t perSlice = slices * Fanout;
    for (size_t s = 0; s < order_.size(); s += perSlice) {
        const auto end = order_.begin() + static_cast<std::ptrdiff_t>(std::min(order_.size(), s + perSlice));
        std::sort(order_.begin() + static_cast<std::ptrdiff_t>(s), end,
                  [&](uint32_t a, uint32_t b) { return centreLat(a) < centreLat(b); });
    }

    // The boxes again in leaf order, so that a leaf's test reads them in one run.
    leafBoxes_.reserve(order_.size());
    for (uint32_t id : order_)
        leafBoxes_.push_back(boxes_[id]);

    std::vector<TNode> level;
    for (size_t first = 0; first < order_.size(); first += Fanout) {
        TNode node{boxes_[order_[first]], static_cast<uint32_t>(first),
                   static_cast<uint32_t>(std::min(Fanout, order_.size() - first))};
        for (size_t k = first; k < first + node.Count; ++k)
            node.Box = Union(node.Box, boxes_[order_[k]]);
        level.push_back(node);
    }
    levels_.push_back(std::move(level));
    // The leaves lie in spatial order already; the levels above group neighbours.
    while (levels_.back().size() > 1) {
        const auto& below = levels_.back();
        std::vector<TNode> above;
        for (size_t first = 0; first < below.size(); first += Fanout) {
            TNode node{below[first].Box, static_cast<uint32_t>(first),
                       static_cast<uint32_t>(std::min(Fanout, below.size() - first))};
            for (size_t k = first; k < first + node.Count; ++k)
                node.Box = Union(node.Box, below[k].Box);
            above.push_back(node);
        }
        levels_.push_back(std::move(above));
    }
}

void TFootprintIndex::Descend(size_t level, const TNode& node, const TBox& box,
                              const std::function<void(uint32_t id)>& visit) const {
    if (!node.Box.Meets(box))
        return;
    if (level == 0) {
        // A leaf wholly inside the box (the usual case for a view of the whole collection) needs no tests.
        const bool inside = node.Box.MinLon >= box.MinLon && node.Box.MaxLon <= box.MaxLon &&
                            node.Box.MinLat >= box.MinLat && node.Box.MaxLat <= box.MaxLat;
        for (uint32_t k = node.First; k < node.First + node.Count; ++k)
            if (inside || leafBoxes_[k].Meets(box))
                visit(order_[k]);
        return;
    }
    for (uint32_t k = node.First; k < node.First + node.Count; ++k)
        Descend(level - 1, levels_[level - 1][k], box, visit);
}

void TFootprintIndex::Visit(const TBox& box, const std::function<void(uint32_t id)>& visit) const {
    if (levels_.empty())
        return;
    Descend(levels_.size() - 1, levels_.back().front(), box, visit);
}

std::vector<uint32_t> TFootprintIndex::Candidates(const TBox& box) const {
    std::vector<uint32_t> ids;
    for (double shift : {0.0, 360.0, -360.0})
        Visit(box.Shifted(shift), [&](uint32_t id) { ids.push_back(id); });
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

std::vector<uint32_t> TFootprintIndex::Holding(const TLonLat& p) const {
    std::vector<uint32_t> found;
    for (uint32_t id : Candidates({p.Lon, p.Lat, p.Lon, p.Lat}))
        if (HoldsAnyTurn(polygons_[id], p))
            found.push_back(id);
    return found;
}

std::vector<uint32_t> TFootprintIndex::Meeting(const TBox& box) const {
    std::vector<uint32_t> found;
    for (uint32_t id : Candidates(box))
        for (double shift : {0.0, 360.0, -360.0})
            if (PolygonMeets(polygons_[id], box.Shifted(shift))) {
                found.push_back(id);
                break;
            }
    return found;
}

} // namespace geo
