/*
 * Builds the larger progress panel, with two signal signs, three bars, a set of labels and a
 * button, and mirrors the logic's view in them. Control runs from the constructor through the base
 * class's wiring to a first render; after that each view change reported by the logic leads back
 * to Render. The widgets hold no state of the task: what they show is copied from the view each
 * time.
 */
#include "gui/panels/ThreadController.h"

#include "gui/panels/PanelLabel.h"
#include "gui/panels/PanelLayout.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace tolva {

TThreadController::TThreadController(QWidget* parent, QPoint position, TCopierFactory& copiers,
                                     const std::string& layoutFile)
    : TControllerOver(parent, position, copiers) {
    // The order is fixed: the grid must exist before a child is made, and all children must exist
    // before FinishBuilding, which renders at once.
    const TPanelLayout layout = LoadOwnLayout(layoutFile, "BController");
    sgRead = MakeChild<TPanelLabel>(layout, "sgRead");
    sgWrite = MakeChild<TPanelLabel>(layout, "sgWrite");
    pbFile = MakeChild<QProgressBar>(layout, "pbFile");
    pbAll = MakeChild<QProgressBar>(layout, "pbAll");
    pbBlocksFill = MakeChild<QProgressBar>(layout, "pbBlocksFill");
    lbInfo = MakeChild<TPanelLabel>(layout, "lbInfo");
    lbSpeed = MakeChild<TPanelLabel>(layout, "lbSpeed");
    lbETE = MakeChild<TPanelLabel>(layout, "lbETE");
    lbETA = MakeChild<TPanelLabel>(layout, "lbETA");
    lbReads = MakeChild<TPanelLabel>(layout, "lbReads");
    lbWrites = MakeChild<TPanelLabel>(layout, "lbWrites");
    lbCaption = MakeChild<TPanelLabel>(layout, "lbCaption");
    lbUsingBlocks = MakeChild<TPanelLabel>(layout, "lbUsingBlocks");
    lbWholeSize = MakeChild<TPanelLabel>(layout, "lbWholeSize");
    lbWholeBlocks = MakeChild<TPanelLabel>(layout, "lbWholeBlocks");
    lbBlockSize = MakeChild<TPanelLabel>(layout, "lbBlockSize");
    lbTo = MakeChild<TPanelLabel>(layout, "lbTo");
    lbFrom = MakeChild<TPanelLabel>(layout, "lbFrom");
    lbToInfo = MakeChild<TPanelLabel>(layout, "lbToInfo");
    lbFromInfo = MakeChild<TPanelLabel>(layout, "lbFromInfo");
    btnCancel = MakeChild<QPushButton>(layout, "btnCancel");
    // Runs after MakeChild, since applying the layout sets a label's alignment itself (left when
    // none is given) and would override this.
    for (QLabel* sign : {sgRead, sgWrite})
        sign->setAlignment(Qt::AlignCenter);
    FinishBuilding(*btnCancel);
}

// The logic takes the task first, because the view read next must already describe it.
void TThreadController::SetTask(const TFileCopyTask& task) {
    logic_.SetTask(task);
    if (logic_.View().BlockSizeUnderBarEnd) {
        // No block bar for a single-thread task: the block size stands where the fills would,
        // right-aligned under the end of the bar (its cell ends where the bar does).
        lbBlockSize->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    Render();
}

// The text is always drawn, only its colour changes. Any signal other than Red or Blue takes the
// panel's own Window colour, read from the panel and not from the sign.
void TThreadController::RenderSignal(QLabel& sign, TSignal signal) {
    // A hidden sign keeps its place: its text takes the panel's background colour.
    QPalette pal = sign.palette();
    const QColor colour = signal == TSignal::Red    ? QColor(Qt::red)
                          : signal == TSignal::Blue ? QColor(Qt::blue)
                                                    : palette().color(QPalette::Window);
    // Render runs on every view change, so the palette is set only when the colour differs,
    // sparing the sign a needless style update and repaint.
    if (pal.color(QPalette::WindowText) != colour) {
        pal.setColor(QPalette::WindowText, colour);
        sign.setPalette(pal);
    }
}

// Reads the view and never changes the logic, so it can be repeated at will. A control added to
// this panel needs its line here as well as in the constructor, or it keeps the looks the layout
// gave it.
void TThreadController::Render() {
    const auto& v = logic_.View();
    RenderSignal(*sgRead, v.sgRead);
    RenderSignal(*sgWrite, v.sgWrite);
    RenderBar(*pbFile, v.pbFile);
    RenderBar(*pbAll, v.pbAll);
    RenderBar(*pbBlocksFill, v.pbBlocksFill);
    RenderLabel(*lbInfo, v.lbInfo);
    RenderLabel(*lbSpeed, v.lbSpeed);
    RenderLabel(*lbETE, v.lbETE);
    RenderLabel(*lbETA, v.lbETA);
    RenderLabel(*lbReads, v.lbReads);
    RenderLabel(*lbWrites, v.lbWrites);
    RenderLabel(*lbCaption, v.lbCaption);
    RenderLabel(*lbUsingBlocks, v.lbUsingBlocks);
    RenderLabel(*lbWholeSize, v.lbWholeSize);
    RenderLabel(*lbWholeBlocks, v.lbWholeBlocks);
    RenderLabel(*lbBlockSize, v.lbBlockSize);
    RenderLabel(*lbTo, v.lbTo);
    RenderLabel(*lbFrom, v.lbFrom);
    RenderLabel(*lbToInfo, v.lbToInfo);
    RenderLabel(*lbFromInfo, v.lbFromInfo);
    RenderButton(v.btnCancel);
}

} // namespace tolva
