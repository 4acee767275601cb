/*
 * Builds a panel with one bar, four labels and a button from its layout section, then copies the
 * logic's view into them on each render. The children are owned by the panel as their Qt parent.
 */
#include "gui/panels/SimpleController.h"

#include "gui/panels/PanelLabel.h"
#include "gui/panels/PanelLayout.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace tolva {

TSimpleController::TSimpleController(QWidget* parent, QPoint position, TCopierFactory& copiers,
                                     const std::string& layoutFile)
    : TControllerOver(parent, position, copiers) {
    // This creates the grid that MakeChild places into, so it comes first. FinishBuilding comes
    // last because it already calls Render, which dereferences every child pointer.
    const TPanelLayout layout = LoadOwnLayout(layoutFile, "SController");
    pbSAll = MakeChild<QProgressBar>(layout, "pbSAll");
    lbSInfo = MakeChild<TPanelLabel>(layout, "lbSInfo");
    lbSSpeed = MakeChild<TPanelLabel>(layout, "lbSSpeed");
    lbSCaption = MakeChild<TPanelLabel>(layout, "lbSCaption");
    lbSWholeSize = MakeChild<TPanelLabel>(layout, "lbSWholeSize");
    btnSCancel = MakeChild<QPushButton>(layout, "btnSCancel");
    FinishBuilding(*btnSCancel);
}

void TSimpleController::Render() {
    const auto& v = logic_.View();
    RenderBar(*pbSAll, v.pbSAll);
    RenderLabel(*lbSInfo, v.lbSInfo);
    RenderLabel(*lbSSpeed, v.lbSSpeed);
    RenderLabel(*lbSCaption, v.lbSCaption);
    RenderLabel(*lbSWholeSize, v.lbSWholeSize);
    RenderButton(v.btnSCancel);
}

} // namespace tolva
