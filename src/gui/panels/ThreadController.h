#pragma once

// The progress panel of a single-thread or block-copier task.

#include "engine/progress/ThreadControllerLogic.h"
#include "gui/panels/Controller.h"

namespace tolva {

class TThreadController : public TControllerOver<TThreadControllerLogic> {
    Q_OBJECT
public:
    /// Builds the panel from section "BController" of the layout file; throws TLayoutError naming the
    /// file and key when the file or one of its keys is missing.
    TThreadController(QWidget* parent, QPoint position, TCopierFactory& copiers = EngineCopiers(),
                      const std::string& layoutFile = DefaultLayoutFile());

    void SetTask(const TFileCopyTask& task) override;
    const TThreadControllerLogic& ThreadLogic() const { return logic_; }

protected:
    void Render() override;

private:
    void RenderSignal(QLabel& sign, TSignal signal);

    QLabel* sgRead = nullptr;
    QLabel* sgWrite = nullptr;
    QProgressBar* pbFile = nullptr;
    QProgressBar* pbAll = nullptr;
    QProgressBar* pbBlocksFill = nullptr;
    QLabel* lbInfo = nullptr;
    QLabel* lbSpeed = nullptr;
    QLabel* lbETE = nullptr;
    QLabel* lbETA = nullptr;
    QLabel* lbReads = nullptr;
    QLabel* lbWrites = nullptr;
    QLabel* lbCaption = nullptr;
    QLabel* lbUsingBlocks = nullptr;
    QLabel* lbWholeSize = nullptr;
    QLabel* lbWholeBlocks = nullptr;
    QLabel* lbBlockSize = nullptr;
    QLabel* lbTo = nullptr;
    QLabel* lbFrom = nullptr;
    QLabel* lbToInfo = nullptr;
    QLabel* lbFromInfo = nullptr;
    QPushButton* btnCancel = nullptr;
};

} // namespace tolva
