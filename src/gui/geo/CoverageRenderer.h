#pragma once

// Draws the coverage map: the world's land, a graticule and every footprint a view shows, coloured by the
// state of its map in the list. No widget: the coverage map paints with it, and so does its benchmark.
//
// The footprints a view shows come from the spatial index. A footprint smaller than a few pixels is drawn as
// the outline of its bounding box, straight into an image, instead of as a polygon: at a zoom that shows a
// whole collection most footprints are that small, and this is what keeps a view of 200 000 of them fast.

#include "geo/FootprintIndex.h"
#include "gui/geo/WorldOutline.h"

#include <QLineF>
#include <QPainter>
#include <QRectF>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QFontMetricsF;

namespace velmora::geoview {

/// What the list says of a map, in the order they are drawn: a later state is drawn over an earlier one.
enum class TFootprintState : uint8_t {
    Plain,    // none of the below
    Marked,   // its check mark is set
    Failed,   // its image is not found
    Selected, // selected in the list
};

/// A view of the earth: an equirectangular projection whose east-west scale is true at the centre's latitude.
class TViewport {
public:
    TViewport(const geo::TLonLat& centre, double pixelsPerDegree, QSize size);

    const geo::TLonLat& Centre() const { return centre_; }
    double PixelsPerDegree() const { return ppd_; }
    QSize Size() const { return size_; }

    QPointF ToScreen(double lon, double lat) const {
        return {size_.width() / 2.0 + (lon - centre_.Lon) * ppdLon_,
                size_.height() / 2.0 - (lat - centre_.Lat) * ppd_};
    }
    geo::TLonLat ToPlace(const QPointF& p) const {
        return {centre_.Lon + (p.x() - size_.width() / 2.0) / ppdLon_,
                centre_.Lat - (p.y() - size_.height() / 2.0) / ppd_};
    }
    /// The longitudes and latitudes the view shows.
    geo::TBox Visible() const;
    /// The transformation from degrees to the view's pixels.
    QTransform Transform() const;
    /// Pixels per degree of longitude.
    double PixelsPerLonDegree() const { return ppdLon_; }

private:
    geo::TLonLat centre_;
    double ppd_, ppdLon_;
    QSize size_;
};

/// The graticule a view shows: the step in degrees, its lines, and the labels that fit without running into
/// each other, in the view's pixels.
struct TGraticule {
    struct TLabel {
        QRectF Box;
        QPointF Baseline;
        QString Text;
    };
    double Step = 0;
    std::vector<QLineF> Lines;
    std::vector<TLabel> Labels;
};

/// The smallest of the usual graticule steps (a minute to 90 degrees) that puts lines at least spacing
/// pixels apart at pixelsPerDegree, or the largest of them.
double GraticuleStep(double pixelsPerDegree, double spacing);

/// The graticule of a view, its labels measured with metrics.
TGraticule Graticule(const TViewport& view, const QFontMetricsF& metrics);

struct TRenderStats {
    size_t Polygons = 0; // footprints drawn as polygons
    size_t Dots = 0;     // footprints drawn as their pixels
};

class TCoverageRenderer {
public:
    using TStateOf = std::function<TFootprintState(uint32_t id)>;

    /// Paints the whole view. A footprint narrower and lower than SmallPixels is drawn as its pixels.
    TRenderStats Paint(QPainter& painter, const TViewport& view, const geo::TFootprintIndex& index,
                       const TStateOf& stateOf,
                       const std::optional<geo::TLonLat>& place = std::nullopt) const;

    static constexpr double SmallPixels = 10;

private:
    void PaintLand(QPainter& painter, const TViewport& view) const;
    void PaintGraticule(QPainter& painter, const TViewport& view) const;

    std::vector<QPolygonF> land_ = WorldOutline(); // read once, for every paint
};

} // namespace velmora::geoview
