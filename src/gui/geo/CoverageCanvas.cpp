#include "gui/geo/CoverageCanvas.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace velmora::geoview {
namespace {

// From the whole world in a small window to a few metres per pixel.
constexpr double MinPixelsPerDegree = 0.5, MaxPixelsPerDegree = 2e6;

double BoxArea(const geo::TBox& b) {
    return (b.MaxLon - b.MinLon) * (b.MaxLat - b.MinLat);
}

} // namespace

TCoverageCanvas::TCoverageCanvas(QWidget* parent) : QWidget(parent) {
    setObjectName("cvCoverage");
    setMouseTracking(false);
    setFocusPolicy(Qt::ClickFocus);
    setMinimumSize(160, 120);
    setCursor(Qt::OpenHandCursor);
}

void TCoverageCanvas::SetContent(const geo::TFootprintIndex* index, TCoverageRenderer::TStateOf stateOf) {
    index_ = index;
    stateOf_ = std::move(stateOf);
    update();
}

TViewport TCoverageCanvas::View() const {
    return TViewport(centre_, pixelsPerDegree_, size());
}

void TCoverageCanvas::ShowBox(const geo::TBox& box) {
    fitted_ = box;
    centre_ = {(box.MinLon + box.MaxLon) / 2, (box.MinLat + box.MaxLat) / 2};
    const TViewport at(centre_, 1, size());
    const double lonScale = at.PixelsPerLonDegree();
    const double wide = std::max(1e-6, (box.MaxLon - box.MinLon) * lonScale);
    const double high = std::max(1e-6, box.MaxLat - box.MinLat);
    pixelsPerDegree_ =
        std::clamp(0.85 * std::min(width() / wide, height() / high), MinPixelsPerDegree, MaxPixelsPerDegree);
    update();
}

void TCoverageCanvas::CentreOn(const geo::TLonLat& place) {
    fitted_.reset();
    centre_ = place;
    update();
}

void TCoverageCanvas::SetPlace(std::optional<geo::TLonLat> place) {
    place_ = place;
    update();
}

void TCoverageCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const TViewport view = View();
    if (index_)
        renderer_.Paint(painter, view, *index_, stateOf_, place_);
    else
        renderer_.Paint(painter, view, geo::TFootprintIndex(), {}, place_);
    if (drag_ == TDrag::Rectangle && moved_) {
        painter.setPen(QPen(palette().highlight().color(), 1, Qt::DashLine));
        painter.setBrush(QColor(0, 0, 0, 25));
        painter.drawRect(QRect(pressAt_, dragAt_).normalized());
    }
}

void TCoverageCanvas::resizeEvent(QResizeEvent*) {
    // The docks settle their sizes after the view was fitted to the list or a map: keep it in view.
    if (fitted_)
        ShowBox(*fitted_);
}

void TCoverageCanvas::wheelEvent(QWheelEvent* event) {
    const double notches = event->angleDelta().y() / 120.0;
    if (notches == 0)
        return;
    fitted_.reset();
    // The place under the pointer stays under it.
    const QPointF at = event->position();
    const geo::TLonLat before = View().ToPlace(at);
    pixelsPerDegree_ =
        std::clamp(pixelsPerDegree_ * std::pow(1.25, notches), MinPixelsPerDegree, MaxPixelsPerDegree);
    const geo::TLonLat after = View().ToPlace(at);
    centre_.Lon += before.Lon - after.Lon;
    centre_.Lat = std::clamp(centre_.Lat + before.Lat - after.Lat, -90.0, 90.0);
    update();
    event->accept();
}

void TCoverageCanvas::mousePressEvent(QMouseEvent* event) {
    pressAt_ = dragAt_ = event->position().toPoint();
    moved_ = false;
    if (event->button() == Qt::RightButton ||
        (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ShiftModifier)))
        drag_ = TDrag::Rectangle;
    else if (event->button() == Qt::LeftButton) {
        drag_ = TDrag::Pan;
        setCursor(Qt::ClosedHandCursor);
    }
}

void TCoverageCanvas::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (drag_ == TDrag::None)
        return;
    if ((at - pressAt_).manhattanLength() >= 4)
        moved_ = true;
    if (drag_ == TDrag::Pan && moved_) {
        fitted_.reset();
        const TViewport view = View();
        centre_.Lon -= (at.x() - dragAt_.x()) / view.PixelsPerLonDegree();
        centre_.Lat = std::clamp(centre_.Lat + (at.y() - dragAt_.y()) / view.PixelsPerDegree(), -90.0, 90.0);
    }
    dragAt_ = at;
    update();
}

void TCoverageCanvas::mouseReleaseEvent(QMouseEvent* event) {
    const TDrag drag = drag_;
    drag_ = TDrag::None;
    setCursor(Qt::OpenHandCursor);
    if (!index_)
        return;
    const TViewport view = View();
    if (drag == TDrag::Rectangle && moved_) {
        const geo::TLonLat a = view.ToPlace(pressAt_), b = view.ToPlace(event->position());
        const geo::TBox box{std::min(a.Lon, b.Lon), std::min(a.Lat, b.Lat), std::max(a.Lon, b.Lon),
                            std::max(a.Lat, b.Lat)};
        update();
        emit RectangleDrawn(index_->Meeting(box));
    } else if (drag == TDrag::Pan && !moved_) {
        auto ids = index_->Holding(view.ToPlace(event->position()));
        // The smallest on top: a detailed sheet inside an overview is picked first.
        std::stable_sort(ids.begin(), ids.end(), [&](uint32_t x, uint32_t y) {
            return BoxArea(index_->Box(x)) < BoxArea(index_->Box(y));
        });
        emit Picked(ids);
    }
}

} // namespace velmora::geoview
