/*
 * Builds a panel's controls from a layout section and redraws them from the logic's view. A click
 * goes to the logic, never straight to the controls; Render then copies the whole view into them,
 * so they hold no state of their own.
 */
#include "engine/panels/SimpleController.h"

#include "engine/panels/PanelLayout.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace tolva {

TSimpleController::TSimpleController(QWidget* parent, QPoint position, TCopierFactory& copiers,
                                     const std::string& layoutFile)
    : TController(parent, position), logic_(copiers, MakeNotifier()) {
    const TPanelLayout layout(layoutFile, "SController");
    ApplyOwnLayout(layout);
    pbSAll = MakeChild<QProgressBar>(layout, "pbSAll");
    lbSInfo = MakeChild<QLabel>(layout, "lbSInfo");
    lbSSpeed = MakeChild<QLabel>(layout, "lbSSpeed");
    lbSCaption = MakeChild<QLabel>(layout, "lbSCaption");
    lbSWholeSize = MakeChild<QLabel>(layout, "lbSWholeSize");
    btnSCancel = MakeChild<QPushButton>(layout, "btnSCancel");
    // Taken before the first Render, which overwrites the button's text; an empty caption in the
    // view brings this one back.
    layoutCaption_ = btnSCancel->text();
    connect(btnSCancel, &QPushButton::clicked, this, [this] { logic_.ButtonClick(); });
    pbSAll->setTextVisible(false);
    if (parentWidget()) {
        resize(parentWidget()->width(), height());
        // The column may be on screen already; a child made later is not shown by itself.
        show();
    }
    // Render dereferences every control, so all of them must exist by now.
    ConnectLogic();
    Render();
}

TSimpleController::~TSimpleController() {
    // Must happen here: logic_ is destroyed right after this body, before the base class
    // destructor runs.
    StopWorkers();
}

void TSimpleController::Render() {
    const auto& v = logic_.View();
    RenderBar(*pbSAll, v.pbSAll);
    RenderLabel(*lbSInfo, v.lbSInfo);
    RenderLabel(*lbSSpeed, v.lbSSpeed);
    RenderLabel(*lbSCaption, v.lbSCaption);
    RenderLabel(*lbSWholeSize, v.lbSWholeSize);
    btnSCancel->setText(v.btnSCancel.Caption.empty() ? layoutCaption_
                                                     : QString::fromUtf8(v.btnSCancel.Caption));
    btnSCancel->setEnabled(v.btnSCancel.Enabled);
}

} // namespace tolva
