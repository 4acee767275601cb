#pragma once

// The progress panel as a widget: a frame in the panel column that renders its logic's view and
// passes the workers' messages to the logic on the GUI thread. Concrete panels build their child
// controls from controller.ini; a layout that cannot be read fails construction (TLayoutError).

#include "engine/ControllerList.h"
#include "engine/ControllerLogic.h"
#include "engine/panels/PanelLayout.h"

#include <QFrame>

#include <functional>
#include <memory>
#include <mutex>
#include <string>

class QLabel;
class QProgressBar;
class QPushButton;

namespace tolva {

struct TLabelView;
struct TBarView;

class TController : public QFrame, public TListedPanel {
    Q_OBJECT
public:
    ~TController() override;

    /// Raised after each completed file.
    std::function<void(TController&)> OnFileDone;
    /// Raised once, when the task completed, was cancelled or failed.
    std::function<void(TController&)> OnTaskEnd;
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

    /// Loads the panel's own looks, then places it at its position.
    void ApplyOwnLayout(const TPanelLayout& layout);
    /// Connects the logic's events to the panel's and to rendering; call once the logic exists.
    void ConnectLogic();
    /// Makes the logic's notifier: it schedules the handling of worker messages on the GUI thread.
    TMessagePort::TNotifier MakeNotifier();
    /// Stops the workers before the panel's members go; concrete panels call it in their destructors.
    void StopWorkers();

    virtual void Render() = 0;

    /// Creates a child control with its looks from the layout; its object name is its key.
    template <class T> T* MakeChild(const TPanelLayout& layout, const char* name) {
        auto* child = new T(this);
        layout.Apply(*child, name);
        child->setObjectName(QString::fromLatin1(name));
        return child;
    }

    static void RenderLabel(QLabel& label, const TLabelView& view);
    static void RenderBar(QProgressBar& bar, const TBarView& view);

    QPoint position_;

private:
    // Lets a worker thread reach the panel only while it exists.
    struct TTarget {
        std::mutex mutex;
        TController* panel = nullptr;
    };
    std::shared_ptr<TTarget> target_;
};

} // namespace tolva
