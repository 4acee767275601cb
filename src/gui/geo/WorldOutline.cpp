#include "gui/geo/WorldOutline.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// A resource of a static library is registered by name, outside any namespace.
static void InitWorldResource() {
    Q_INIT_RESOURCE(world);
}

namespace velmora::geoview {
namespace {

// A ring that crosses the 180th meridian jumps by a turn there; its longitudes are made to run on past 180
// instead, so that it is one shape and not a band across the world. A ring around a pole (Antarctica) jumps
// without coming back and is kept as it is: its jump lies along the pole's latitude, off the map.
QPolygonF Ring(const QJsonArray& points) {
    QPolygonF ring;
    ring.reserve(points.size());
    double shift = 0, last = 0;
    for (const auto& p : points) {
        const QJsonArray xy = p.toArray();
        const double lon = xy.at(0).toDouble();
        if (!ring.isEmpty() && lon + shift - last > 180)
            shift -= 360;
        else if (!ring.isEmpty() && lon + shift - last < -180)
            shift += 360;
        last = lon + shift;
        ring << QPointF(last, xy.at(1).toDouble());
    }
    if (shift != 0) {
        ring.clear();
        for (const auto& p : points) {
            const QJsonArray xy = p.toArray();
            ring << QPointF(xy.at(0).toDouble(), xy.at(1).toDouble());
        }
    }
    // Unwrapped rings lie west of -180 or east of 180: keep them east, where the map draws them a turn west
    // too.
    if (ring.boundingRect().left() < -180)
        ring.translate(360, 0);
    return ring;
}

std::vector<QPolygonF> Load() {
    InitWorldResource();
    QFile file(":/geo/land-110m.geojson");
    if (!file.open(QIODevice::ReadOnly))
        return {};
    std::vector<QPolygonF> rings;
    const QJsonArray features = QJsonDocument::fromJson(file.readAll()).object().value("features").toArray();
    for (const auto& f : features) {
        const QJsonObject geometry = f.toObject().value("geometry").toObject();
        const QString type = geometry.value("type").toString();
        const QJsonArray coordinates = geometry.value("coordinates").toArray();
        const QJsonArray polygons = type == "Polygon" ? QJsonArray{coordinates} : coordinates;
        for (const auto& polygon : polygons)
            for (const auto& ring : polygon.toArray())
                rings.push_back(Ring(ring.toArray()));
    }
    return rings;
}

} // namespace

std::vector<QPolygonF> WorldOutline() {
    return Load();
}

} // namespace velmora::geoview
