#pragma once

// A spatial index over the footprints of a collection: a packed R-tree of their bounding boxes, built once
// for the whole list, with the exact tests (point in polygon, polygon meeting a rectangle) after it. The
// coverage map asks it for what a view shows, "which maps cover this place" for the maps that hold a point.
//
// Footprints are plane polygons in longitude and latitude degrees; one that crosses the 180th meridian is
// kept unwrapped (its longitudes run on past 180), and the queries look for it there too.

#include "geo/MapReference.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace geo {

struct TBox {
    double MinLon = 0, MinLat = 0, MaxLon = 0, MaxLat = 0;

    bool Meets(const TBox& o) const {
        return MinLon <= o.MaxLon && o.MinLon <= MaxLon && MinLat <= o.MaxLat && o.MinLat <= MaxLat;
    }
    bool Holds(const TLonLat& p) const {
        return p.Lon >= MinLon && p.Lon <= MaxLon && p.Lat >= MinLat && p.Lat <= MaxLat;
    }
    TBox Shifted(double dLon) const { return {MinLon + dLon, MinLat, MaxLon + dLon, MaxLat}; }
};

/// Whether the polygon (its corners in order, closed implicitly) holds the point; a point on an edge may go
/// either way.
bool PolygonHolds(const std::vector<TLonLat>& polygon, const TLonLat& p);

/// Whether the polygon and the rectangle have any point in common.
bool PolygonMeets(const std::vector<TLonLat>& polygon, const TBox& box);

/// Whether the footprint holds the point as TFootprintIndex::Holding finds it, for a footprint met on its
/// own: a search that looks at one map after another needs no index.
bool FootprintHolds(std::vector<TLonLat> polygon, const TLonLat& p);

class TFootprintIndex {
public:
    TFootprintIndex() = default;
    /// Footprint i of the index is polygons[i]; an empty polygon (a map that could not be placed) is never
    /// found. Longitudes that jump by more than 180 degrees between corners are unwrapped.
    explicit TFootprintIndex(std::vector<std::vector<TLonLat>> polygons);

    size_t Size() const { return polygons_.size(); }
    const std::vector<TLonLat>& Polygon(size_t id) const { return polygons_[id]; }
    const TBox& Box(size_t id) const { return boxes_[id]; }

    /// Calls visit for every footprint whose bounding box meets the box, each once, in no particular order.
    void Visit(const TBox& box, const std::function<void(uint32_t id)>& visit) const;
    /// The footprints that hold the point, in ascending order.
    std::vector<uint32_t> Holding(const TLonLat& p) const;
    /// The footprints that have a point in common with the rectangle, in ascending order.
    std::vector<uint32_t> Meeting(const TBox& box) const;

private:
    struct TNode {
        TBox Box;
        uint32_t First = 0, Count = 0; // children in the level below, or entries of order_ for a leaf
    };
    void Descend(size_t level, const TNode& node, const TBox& box,
                 const std::function<void(uint32_t id)>& visit) const;
    /// Ids of footprints whose box meets the box or its copies a turn east and west.
    std::vector<uint32_t> Candidates(const TBox& box) const;

    std::vector<std::vector<TLonLat>> polygons_;
    std::vector<TBox> boxes_;
    std::vector<uint32_t> order_;            // the placed footprints, in the order the leaves hold them
    std::vector<TBox> leafBoxes_;            // their boxes, in the same order
    std::vector<std::vector<TNode>> levels_; // levels_[0] are the leaves, the last level is the root
};

} // namespace geo
