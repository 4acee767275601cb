#pragma once

// The coverage map's drawing area: pans with a drag, zooms with the wheel around the pointer, picks a map
// with a click and marks the maps a rectangle touches with a Shift+drag (or a drag of the right button).

#include "gui/geo/CoverageRenderer.h"

#include <QWidget>

#include <optional>
#include <vector>

namespace velmora::geoview {

class TCoverageCanvas : public QWidget {
    Q_OBJECT
public:
    explicit TCoverageCanvas(QWidget* parent = nullptr);

    /// What to draw: the index (owned by the caller, alive while set) and each footprint's state.
    void SetContent(const geo::TFootprintIndex* index, TCoverageRenderer::TStateOf stateOf);

    TViewport View() const;
    /// Moves the view to show the box, with a margin.
    void ShowBox(const geo::TBox& box);
    /// Centres the view on a place, keeping the zoom.
    void CentreOn(const geo::TLonLat& place);
    /// The place drawn with a cross, or none.
    void SetPlace(std::optional<geo::TLonLat> place);

    QSize sizeHint() const override { return {480, 320}; }

signals:
    /// A click on the map: the footprints under it, smallest first (empty: a click beside every map).
    void Picked(const std::vector<uint32_t>& ids);
    /// The footprints a rectangle drawn with Shift or the right button touches.
    void RectangleDrawn(const std::vector<uint32_t>& ids);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    enum class TDrag { None, Pan, Rectangle };

    const geo::TFootprintIndex* index_ = nullptr;
    TCoverageRenderer::TStateOf stateOf_;
    TCoverageRenderer renderer_;
    geo::TLonLat centre_{0, 20};
    double pixelsPerDegree_ = 2;
    std::optional<geo::TLonLat> place_;
    // The box the view was last fitted to, while the user has not moved it since: a new size fits it again.
    std::optional<geo::TBox> fitted_;

    TDrag drag_ = TDrag::None;
    QPoint pressAt_, dragAt_;
    bool moved_ = false;
};

} // namespace velmora::geoview
