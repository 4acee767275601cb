#pragma once

// The progress panel of a small-files task.

#include "engine/SimpleControllerLogic.h"
#include "engine/panels/Controller.h"

namespace tolva {

class TSimpleController : public TController {
    Q_OBJECT
public:
    /// Builds the panel from section "SController" of the layout file; throws TLayoutError naming the
    /// file and key when the file or one of its keys is missing.
    TSimpleController(QWidget* parent, QPoint position, TCopierFactory& copiers = EngineCopiers(),
                      const std::string& layoutFile = DefaultLayoutFile());
    ~TSimpleController() override;

    void SetTask(const TFileCopyTask& task) override { logic_.SetTask(task); }
    void SetCaption(const std::string& text) override { logic_.SetCaption(text); }
    TControllerLogic& Logic() override { return logic_; }
    const TControllerLogic& Logic() const override { return logic_; }
    const TSimpleControllerLogic& SimpleLogic() const { return logic_; }

protected:
    void Render() override;

private:
    QProgressBar* pbSAll = nullptr;
    QLabel* lbSInfo = nullptr;
    QLabel* lbSSpeed = nullptr;
    QLabel* lbSCaption = nullptr;
    QLabel* lbSWholeSize = nullptr;
    QPushButton* btnSCancel = nullptr;
    QString layoutCaption_;
    TSimpleControllerLogic logic_;
};

} // namespace tolva
