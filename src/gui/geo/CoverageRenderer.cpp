#include "gui/geo/CoverageRenderer.h"

#include "gui/geo/WorldOutline.h"

#include <QFontMetricsF>
#include <QImage>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>

namespace velmora::geoview {
namespace {

constexpr double Radians = 3.14159265358979323846 / 180;
constexpr int StateCount = 4;

struct TStyle {
    QColor Line;
    QColor Fill; // transparent: outline only
    qreal Width;
};

const std::array<TStyle, StateCount> Styles = {{
    {QColor(40, 90, 160), QColor(0, 0, 0, 0), 1},
    {QColor(20, 140, 60), QColor(20, 140, 60, 60), 1},
    {QColor(200, 40, 40), QColor(200, 40, 40, 40), 1},
    {QColor(255, 130, 0), QColor(255, 130, 0, 90), 2},
}};

QString AngleLabel(double degrees, bool latitude) {
    const char hemisphere = latitude ? (degrees < 0 ? 'S' : 'N') : (degrees < 0 ? 'W' : 'E');
    const double a = std::fabs(degrees);
    const int whole = static_cast<int>(std::floor(a + 1e-9));
    const int minutes = static_cast<int>(std::lround((a - whole) * 60));
    QString text = QString::number(whole) + QChar(0x00B0);
    if (minutes != 0)
        text += QString::number(minutes) + '\'';
    return degrees == 0 ? text : text + QChar::fromLatin1(hemisphere);
}

} // namespace

TViewport::TViewport(const geo::TLonLat& centre, double pixelsPerDegree, QSize size)
    : centre_(centre), ppd_(pixelsPerDegree), size_(size) {
    ppdLon_ = ppd_ * std::max(0.2, std::cos(std::clamp(centre_.Lat, -85.0, 85.0) * Radians));
}

geo::TBox TViewport::Visible() const {
    const geo::TLonLat a = ToPlace(QPointF(0, size_.height())), b = ToPlace(QPointF(size_.width(), 0));
    return {a.Lon, a.Lat, b.Lon, b.Lat};
}

QTransform TViewport::Transform() const {
    return QTransform(ppdLon_, 0, 0, -ppd_, size_.width() / 2.0 - centre_.Lon * ppdLon_,
                      size_.height() / 2.0 + centre_.Lat * ppd_);
}

void TCoverageRenderer::PaintLand(QPainter& painter, const TViewport& view) const {
    const QTransform t = view.Transform();
    const geo::TBox visible = view.Visible();
    painter.setPen(QPen(QColor(150, 140, 110), 1));
    painter.setBrush(QColor(238, 234, 220));
    // Land that runs on past the 180th meridian is drawn once more a turn away, to show on both sides of it.
    for (const QPolygonF& ring : land_)
        for (double shift : {0.0, -360.0}) {
            const QRectF r = ring.boundingRect().translated(shift, 0);
            if ((shift != 0 && r.right() < -180) || r.right() < visible.MinLon || r.left() > visible.MaxLon ||
                r.bottom() < visible.MinLat || r.top() > visible.MaxLat)
                continue;
            painter.drawPolygon(t.map(ring.translated(shift, 0)));
        }
}

double GraticuleStep(double pixelsPerDegree, double spacing) {
    constexpr double Steps[] = {1.0 / 60, 2.0 / 60, 5.0 / 60, 10.0 / 60, 0.25, 0.5, 1,
                                2,        5,        10,       15,        30,   45,  90};
    for (double s : Steps)
        if (s * pixelsPerDegree >= spacing)
            return s;
    return Steps[std::size(Steps) - 1];
}

TGraticule Graticule(const TViewport& view, const QFontMetricsF& metrics) {
    TGraticule out;
    // Meridians are closer than parallels (the view shrinks longitudes away from the equator): a step that
    // leaves room for the widest longitude label between meridians leaves more than enough for the rest.
    const double widest = metrics.horizontalAdvance(QString("179") + QChar(0x00B0) + "59'W");
    out.Step = GraticuleStep(view.PixelsPerLonDegree(), widest + 2 * metrics.averageCharWidth());
    const geo::TBox v = view.Visible();
    const double lat0 = std::max(-90.0, v.MinLat), lat1 = std::min(90.0, v.MaxLat);
    const double lon0 = std::max(-180.0, v.MinLon), lon1 = std::min(180.0, v.MaxLon);
    const double height = view.Size().height();

    // Lines at whole multiples of the step, counted so that a long run adds no rounding.
    auto multiples = [&](double from, double to, auto&& each) {
        for (long k = std::lround(std::ceil(from / out.Step - 1e-9)); k * out.Step <= to + 1e-9; ++k)
            each(static_cast<double>(k) * out.Step);
    };
    // A label is left out where it would run into one already placed: the latitudes at the left edge come
    // first, then the longitudes along the bottom (the corner they share goes to the latitude).
    auto place = [&](QPointF baseline, const QString& text) {
        const QRectF box(baseline.x(), baseline.y() - metrics.ascent(), metrics.horizontalAdvance(text),
                         metrics.height());
        if (box.right() > view.Size().width())
            return; // cut by the edge, it would say something else
        for (const auto& l : out.Labels)
            if (l.Box.adjusted(-2, 0, 2, 0).intersects(box))
                return;
        out.Labels.push_back({box, baseline, text});
    };
    multiples(lat0, lat1, [&](double lat) {
        out.Lines.push_back({view.ToScreen(lon0, lat), view.ToScreen(lon1, lat)});
        place(QPointF(3, view.ToScreen(lon0, lat).y() - 2), AngleLabel(lat, true));
    });
    multiples(lon0, lon1, [&](double lon) {
        out.Lines.push_back({view.ToScreen(lon, lat0), view.ToScreen(lon, lat1)});
        place(QPointF(view.ToScreen(lon, lat0).x() + 2, height - 3), AngleLabel(lon, false));
    });
    return out;
}

void TCoverageRenderer::PaintGraticule(QPainter& painter, const TViewport& view) const {
    const TGraticule graticule = Graticule(view, QFontMetricsF(painter.font()));
    painter.setPen(QPen(QColor(120, 130, 150, 110), 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    for (const QLineF& line : graticule.Lines)
        painter.drawLine(line);
    painter.setPen(QColor(70, 80, 100));
    for (const auto& label : graticule.Labels)
        painter.drawText(label.Baseline, label.Text);
}

TRenderStats TCoverageRenderer::Paint(QPainter& painter, const TViewport& view,
                                      const geo::TFootprintIndex& index, const TStateOf& stateOf,
                                      const std::optional<geo::TLonLat>& place) const {
    painter.fillRect(QRect(QPoint(0, 0), view.Size()), QColor(214, 228, 240));
    painter.setRenderHint(QPainter::Antialiasing, false);
    PaintLand(painter, view);
    PaintGraticule(painter, view);

    // Small footprints become pixels of one image, the higher state winning a pixel: the outline of their
    // bounding box (a turn of a degree or two does not show at this size), or a filled dot when they are
    // smaller still. The others are drawn as polygons, a state at a time, so that marked and selected ones
    // lie on top.
    const int w = view.Size().width(), h = view.Size().height();
    QImage dots(view.Size(), QImage::Format_ARGB32_Premultiplied);
    dots.fill(Qt::transparent);
    auto* pixels = reinterpret_cast<QRgb*>(dots.bits());
    const auto stride = static_cast<size_t>(dots.bytesPerLine()) / sizeof(QRgb);
    std::vector<uint8_t> dotState(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    std::array<std::vector<uint32_t>, StateCount> polygons;
    std::array<QRgb, StateCount> dotColour;
    for (size_t s = 0; s < StateCount; ++s)
        dotColour[s] = Styles[s].Line.rgba();

    TRenderStats stats;
    const double ppdLon = view.PixelsPerLonDegree(), ppd = view.PixelsPerDegree();
    const QPointF origin = view.ToScreen(0, 0);
    index.Visit(view.Visible(), [&](uint32_t id) {
        const geo::TBox& b = index.Box(id);
        const auto state = static_cast<size_t>(stateOf(id));
        const double bw = (b.MaxLon - b.MinLon) * ppdLon, bh = (b.MaxLat - b.MinLat) * ppd;
        if (bw >= SmallPixels || bh >= SmallPixels ||
            state == static_cast<size_t>(TFootprintState::Selected)) {
            polygons[state].push_back(id);
            return;
        }
        ++stats.Dots;
        int x0 = static_cast<int>(std::floor(origin.x() + b.MinLon * ppdLon));
        int y0 = static_cast<int>(std::floor(origin.y() - b.MaxLat * ppd));
        int x1 = static_cast<int>(std::floor(origin.x() + b.MaxLon * ppdLon));
        int y1 = static_cast<int>(std::floor(origin.y() - b.MinLat * ppd));
        // At least three pixels square, so that a lone map is seen; that small, it is filled.
        const bool filled = x1 - x0 < 3 || y1 - y0 < 3;
        if (x1 - x0 < 2)
            x0 = (x0 + x1) / 2 - 1, x1 = x0 + 2;
        if (y1 - y0 < 2)
            y0 = (y0 + y1) / 2 - 1, y1 = y0 + 2;
        const QRgb colour = dotColour[state];
        const auto mark = static_cast<uint8_t>(state + 1);
        auto plot = [&](int x, int y) {
            if (x < 0 || y < 0 || x >= w || y >= h)
                return;
            const size_t at = static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x);
            if (dotState[at] <= state) {
                dotState[at] = mark;
                pixels[static_cast<size_t>(y) * stride + static_cast<size_t>(x)] = colour;
            }
        };
        for (int y = y0; y <= y1; ++y) {
            if (filled || y == y0 || y == y1) {
                for (int x = x0; x <= x1; ++x)
                    plot(x, y);
            } else {
                plot(x0, y);
                plot(x1, y);
            }
        }
    });
    painter.drawImage(0, 0, dots);

    // Outlines without a fill go out as one batch of lines: far fewer calls than a polygon each.
    QPolygonF screen;
    std::vector<QLineF> edges;
    for (size_t s = 0; s < StateCount; ++s) {
        const TStyle& style = Styles[s];
        painter.setPen(QPen(style.Line, style.Width));
        painter.setBrush(style.Fill.alpha() ? QBrush(style.Fill) : QBrush(Qt::NoBrush));
        edges.clear();
        for (uint32_t id : polygons[s]) {
            const auto& corners = index.Polygon(id);
            screen.resize(static_cast<qsizetype>(corners.size()));
            for (size_t k = 0; k < corners.size(); ++k)
                screen[static_cast<qsizetype>(k)] = view.ToScreen(corners[k].Lon, corners[k].Lat);
            if (style.Fill.alpha()) {
                painter.drawPolygon(screen);
                continue;
            }
            for (qsizetype k = 0; k < screen.size(); ++k)
                edges.emplace_back(screen[k], screen[(k + 1) % screen.size()]);
        }
        if (!edges.empty())
            painter.drawLines(edges.data(), static_cast<int>(edges.size()));
        stats.Polygons += polygons[s].size();
    }

    // A selected map smaller than a few pixels is drawn as a polygon all the same, and ringed so that it is
    // found at a zoom that shows a whole collection.
    const TStyle& selected = Styles[static_cast<size_t>(TFootprintState::Selected)];
    painter.setPen(QPen(selected.Line, 2));
    painter.setBrush(Qt::NoBrush);
    for (uint32_t id : polygons[static_cast<size_t>(TFootprintState::Selected)]) {
        const geo::TBox& b = index.Box(id);
        if ((b.MaxLon - b.MinLon) * ppdLon < SmallPixels && (b.MaxLat - b.MinLat) * ppd < SmallPixels)
            painter.drawEllipse(view.ToScreen((b.MinLon + b.MaxLon) / 2, (b.MinLat + b.MaxLat) / 2), 9, 9);
    }

    if (place) {
        const QPointF p = view.ToScreen(place->Lon, place->Lat);
        painter.setPen(QPen(Qt::black, 2));
        painter.drawLine(p - QPointF(8, 0), p + QPointF(8, 0));
        painter.drawLine(p - QPointF(0, 8), p + QPointF(0, 8));
    }
    return stats;
}

} // namespace velmora::geoview
