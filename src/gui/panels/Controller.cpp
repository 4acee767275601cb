#include "gui/panels/Controller.h"

#include "gui/panels/PanelLayout.h"
#include "platform/AppPaths.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>

#include <algorithm>

namespace tolva {

TController::TController(QWidget* parent, QPoint position)
    : QFrame(parent), position_(position), target_(std::make_shared<TTarget>()) {
    target_->panel = this;
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAutoFillBackground(true);
}

TController::~TController() {
    std::lock_guard lock(target_->mutex);
    target_->panel = nullptr;
}

std::string TController::DefaultLayoutFile() {
    return platform::ProgramDataFilePath("controller.ini");
}

TPanelLayout TController::LoadOwnLayout(const std::string& layoutFile, const std::string& section) {
    TPanelLayout layout(layoutFile, section);
    layout.Apply(*this, "Controller");
    grid_ = new QGridLayout(this);
    // Small margins and gaps, in the panel's font: the column is narrow.
    const int gap = fontMetrics().height() / 4;
    grid_->setContentsMargins(gap + 1, gap, gap + 1, gap);
    grid_->setHorizontalSpacing(gap);
    grid_->setVerticalSpacing(gap / 2);
    // The panel is placed and sized by its column, not by this layout.
    grid_->setSizeConstraint(QLayout::SetNoConstraint);
    const std::vector<int> stretches = layout.ColumnStretches("Controller");
    for (int c = 0; c < static_cast<int>(stretches.size()); ++c)
        grid_->setColumnStretch(c, stretches[static_cast<size_t>(c)]);
    setObjectName(QString());
    move(position_);
    return layout;
}

void TController::FinishBuilding(QPushButton& button) {
    button_ = &button;
    layoutCaption_ = button.text();
    // A layout may squeeze a button below its caption; this one always shows its caption whole.
    button.setMinimumWidth(button.sizeHint().width());
    connect(&button, &QPushButton::clicked, this, [this] { Logic().ButtonClick(); });
    for (auto* bar : findChildren<QProgressBar*>()) {
        bar->setTextVisible(false);
        // A hidden bar keeps its row, so that the texts below it stay where they are.
        QSizePolicy policy = bar->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        bar->setSizePolicy(policy);
    }
    if (parentWidget()) {
        parentWidget()->installEventFilter(this);
        // The column may be on screen already; a child made later is not shown by itself.
        show();
    }
    FitToColumn();
    ConnectLogic();
    Render();
}

void TController::FitToColumn() {
    // The style's sizes (a button's height above all) count only once the children are polished.
    ensurePolished();
    grid_->invalidate();
    const int width = parentWidget() ? parentWidget()->width() : grid_->sizeHint().width();
    // The widget's hints, unlike the grid's, count the frame.
    resize(width, std::max(sizeHint().height(), minimumSizeHint().height()));
}

bool TController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        FitToColumn();
    return QFrame::eventFilter(watched, event);
}

TMessagePort::TNotifier TController::MakeNotifier() {
    std::weak_ptr<TTarget> weak = target_;
    return [weak] {
        auto target = weak.lock();
        if (!target)
            return;
        std::lock_guard lock(target->mutex);
        if (!target->panel)
            return;
        // Queued: the messages are handled on the panel's thread, in order, one Dispatch at a time.
        QMetaObject::invokeMethod(
            target->panel, [p = target->panel] { p->Logic().PanelWnd()->Dispatch(); }, Qt::QueuedConnection);
    };
}

void TController::StopWorkers() {
    {
        std::lock_guard lock(target_->mutex);
        target_->panel = nullptr;
    }
    Logic().Shutdown();
}

void TController::ConnectLogic() {
    auto& logic = Logic();
    logic.OnViewChanged = [this] { Render(); };
    logic.OnFileDone = [this] {
        if (OnFileDone)
            OnFileDone(*this);
    };
    logic.OnTaskEnd = [this](const TaskOutcome& outcome) {
        if (OnTaskEnd)
            OnTaskEnd(*this, outcome);
    };
    logic.OnButtonClick = [this] {
        if (OnButtonClick)
            OnButtonClick(*this);
    };
    logic.OnLogMessage = [this](const std::string& line) {
        if (OnLogMessage)
            OnLogMessage(line);
    };
}

void TController::ScrollIntoView() {
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(w)) {
            area->ensureWidgetVisible(this);
            return;
        }
    }
}

void TController::RenderLabel(QLabel& label, const TLabelView& view) {
    const QString text = QString::fromUtf8(view.Text);
    if (label.text() != text)
        label.setText(text);
    // Bold marks a completed task; a label the layout made bold stays so.
    if (view.Bold && !label.font().bold()) {
        QFont f = label.font();
        f.setBold(true);
        label.setFont(f);
    }
    label.setVisible(view.Visible);
}

void TController::RenderButton(const TButtonView& view) {
    button_->setText(view.Caption.empty() ? layoutCaption_ : QString::fromUtf8(view.Caption));
    button_->setEnabled(view.Enabled);
}

void TController::RenderBar(QProgressBar& bar, const TBarView& view) {
    if (bar.maximum() != view.Max)
        bar.setRange(0, std::max(view.Max, 1));
    bar.setValue(std::clamp(view.Position, 0, bar.maximum()));
    bar.setToolTip(QString::fromUtf8(view.Hint));
    bar.setVisible(view.Visible);
}

} // namespace tolva
