#pragma once

// The progress panel of a small-files task.

#include "engine/progress/SimpleControllerLogic.h"
#include "gui/panels/Controller.h"

namespace tolva {

class TSimpleController : public TControllerOver<TSimpleControllerLogic> {
    Q_OBJECT
public:
    /// Builds the panel from section "SController" of the layout file; throws TLayoutError naming the
    /// file and key when the file or one of its keys is missing.
    TSimpleController(QWidget* parent, QPoint position, TCopierFactory& copiers = EngineCopiers(),
                      const std::string& layoutFile = DefaultLayoutFile());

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
};

} // namespace tolva
