#include "gui/panels/ThreadController.h"

#include "gui/panels/PanelLayout.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace tolva {

TThreadController::TThreadController(QWidget* parent, QPoint position, TCopierFactory& copiers,
                                     const std::string& layoutFile)
    : TControllerOver(parent, position, copiers) {
    const TPanelLayout layout = LoadOwnLayout(layoutFile, "BController");
    sgRead = MakeChild<QLabel>(layout, "sgRead");
    sgWrite = MakeChild<QLabel>(layout, "sgWrite");
    pbFile = MakeChild<QProgressBar>(layout, "pbFile");
    pbAll = MakeChild<QProgressBar>(layout, "pbAll");
    pbBlocksFill = MakeChild<QProgressBar>(layout, "pbBlocksFill");
    lbInfo = MakeChild<QLabel>(layout, "lbInfo");
    lbSpeed = MakeChild<QLabel>(layout, "lbSpeed");
    lbETE = MakeChild<QLabel>(layout, "lbETE");
    lbETA = MakeChild<QLabel>(layout, "lbETA");
    lbReads = MakeChild<QLabel>(layout, "lbReads");
    lbWrites = MakeChild<QLabel>(layout, "lbWrites");
    lbCaption = MakeChild<QLabel>(layout, "lbCaption");
    lbUsingBlocks = MakeChild<QLabel>(layout, "lbUsingBlocks");
    lbWholeSize = MakeChild<QLabel>(layout, "lbWholeSize");
    lbWholeBlocks = MakeChild<QLabel>(layout, "lbWholeBlocks");
    lbBlockSize = MakeChild<QLabel>(layout, "lbBlockSize");
    lbTo = MakeChild<QLabel>(layout, "lbTo");
    lbFrom = MakeChild<QLabel>(layout, "lbFrom");
    lbToInfo = MakeChild<QLabel>(layout, "lbToInfo");
    lbFromInfo = MakeChild<QLabel>(layout, "lbFromInfo");
    btnCancel = MakeChild<QPushButton>(layout, "btnCancel");
    for (QLabel* sign : {sgRead, sgWrite})
        sign->setAlignment(Qt::AlignCenter);
    FinishBuilding(*btnCancel);
}

void TThreadController::SetTask(const TFileCopyTask& task) {
    logic_.SetTask(task);
    if (logic_.View().BlockSizeUnderBarEnd) {
        // No block bar for a single-thread task: the block size stands where the fills would,
        // right-aligned under the end of the bar.
        const int left = pbBlocksFill->geometry().right() + 1 - lbWholeBlocks->width();
        lbWholeBlocks->move(left, lbWholeBlocks->y());
        lbBlockSize->move(left, lbBlockSize->y());
    }
    Render();
}

void TThreadController::RenderSignal(QLabel& sign, TSignal signal) {
    // A hidden sign keeps its place: its text takes the panel's background colour.
    QPalette pal = sign.palette();
    const QColor colour = signal == TSignal::Red    ? QColor(Qt::red)
                          : signal == TSignal::Blue ? QColor(Qt::blue)
                                                    : palette().color(QPalette::Window);
    if (pal.color(QPalette::WindowText) != colour) {
        pal.setColor(QPalette::WindowText, colour);
        sign.setPalette(pal);
    }
}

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
