#pragma once

// The progress panel as a widget: a frame in the panel column that renders its logic's view and
// passes the workers' messages to the logic on the GUI thread. Concrete panels build their child
// controls from controller.ini; a layout that cannot be read fails construction (TLayoutError).
// A panel is as wide as the column it lives in and lays its children out again whenever the column
// changes width; its height is what its children need in the panel's font.

#include "engine/progress/ControllerList.h"
#include "engine/progress/ControllerLogic.h"
#include "gui/panels/PanelLayout.h"

#include <QFrame>

#include <functional>
#include <memory>
#include <mutex>
#include <string>

class QGridLayout;
class QLabel;
class QProgressBar;
class QPushButton;

namespace tolva {

class TController : public QFrame, public TListedPanel {
    Q_OBJECT
public:
    ~TController() override;

    /// Raised after each completed file.
    std::function<void(TController&)> OnFileDone;
    /// Raised once, when the task completed, was cancelled or failed, with how it ended.
    std::function<void(TController&, const TaskOutcome&)> OnTaskEnd;
    /// Raised at the end of every click on the panel's button.
    std::function<void(TController&)> OnButtonClick;
    /// A line for the status log.
    std::function<void(const std::string&)> OnLogMessage;

    int GetState() const override { return Logic().GetState(); }
    TFileCopyTask GetTask() const { return Logic().GetTask(); }
    virtual void SetTask(const TFileCopyTask& task) = 0;
    virtual void SetCaption(const std::string& text) = 0;
    void Start() override { Logic().Start(); }

    // The panel list's view of the panel.
    int32_t GetTaskId() const override { return Logic().GetTask().TaskId; }
    int Height() const override { return height(); }
    void SetTop(int top) override { move(x(), top); }
    void ScrollIntoView() override;

    virtual TControllerLogic& Logic() = 0;
    virtual const TControllerLogic& Logic() const = 0;

    /// The layout file the panels read: controller.ini beside the programs.
    static std::string DefaultLayoutFile();

protected:
    explicit TController(QWidget* parent, QPoint position);

    /// Reads the panel's section of the layout file, gives the panel its own looks and places it at
    /// its position; the children then take theirs from the returned layout.
    TPanelLayout LoadOwnLayout(const std::string& layoutFile, const std::string& section);
    /// Ends a concrete panel's construction once its children exist: wires the button to the logic,
    /// fits the panel to the column's width, connects the logic's events and renders its view.
    void FinishBuilding(QPushButton& button);
    /// Makes the logic's notifier: it schedules the handling of worker messages on the GUI thread.
    TMessagePort::TNotifier MakeNotifier();
    /// Stops the workers before the panel's members go.
    void StopWorkers();

    virtual void Render() = 0;

    /// Creates a child control with its looks from the layout; its object name is its key.
    template <class T> T* MakeChild(const TPanelLayout& layout, const char* name) {
        auto* child = new T(this);
        layout.Place(*grid_, *child, name);
        child->setObjectName(QString::fromLatin1(name));
        return child;
    }

    static void RenderLabel(QLabel& label, const TLabelView& view);
    static void RenderBar(QProgressBar& bar, const TBarView& view);
    /// The panel's button; an empty caption in the view keeps the one the layout gave it.
    void RenderButton(const TButtonView& view);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ConnectLogic();
    /// Takes the column's width and the height the children need.
    void FitToColumn();

    QPoint position_;
    QGridLayout* grid_ = nullptr;
    QPushButton* button_ = nullptr;
    QString layoutCaption_;

    // Lets a worker thread reach the panel only while it exists.
    struct TTarget {
        std::mutex mutex;
        TController* panel = nullptr;
    };
    std::shared_ptr<TTarget> target_;
};

/// A panel that owns its logic, a TLogic.
template <class TLogic> class TControllerOver : public TController {
public:
    void SetTask(const TFileCopyTask& task) override { logic_.SetTask(task); }
    void SetCaption(const std::string& text) override { logic_.SetCaption(text); }
    TControllerLogic& Logic() override { return logic_; }
    const TControllerLogic& Logic() const override { return logic_; }

protected:
    TControllerOver(QWidget* parent, QPoint position, TCopierFactory& copiers)
        : TController(parent, position), logic_(copiers, MakeNotifier()) {}
    ~TControllerOver() override { StopWorkers(); }

    TLogic logic_;
};

} // namespace tolva
