#include "gui/catalogue/FilterBar.h"

#include "gui/catalogue/ListFilter.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>

namespace velmora {

TFilterBar::TFilterBar(QTableView& view, QWidget* parent) : QWidget(parent), view_(view) {
    setObjectName(QStringLiteral("pnlFilter"));
    filter_ = new TListFilter(view);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* label = new QLabel(QStringLiteral("&Find:"), this);
    label->setObjectName(QStringLiteral("lbFilter"));
    edFilter = new QLineEdit(this);
    edFilter->setObjectName(QStringLiteral("edFilter"));
    edFilter->setClearButtonEnabled(true);
    edFilter->setPlaceholderText(
        QStringLiteral("map path, file, map name, image name, datum or projection (Ctrl+F)"));
    edFilter->setToolTip(
        QStringLiteral("Shows only the maps whose path, file, map name, image name, datum or "
                       "projection hold every word typed here, in any letter case."));
    label->setBuddy(edFilter);
    lbFilterCount = new QLabel(this);
    lbFilterCount->setObjectName(QStringLiteral("lbFilterCount"));
    layout->addWidget(label);
    layout->addWidget(edFilter, 1);
    layout->addWidget(lbFilterCount);

    edFilter->installEventFilter(this);
    connect(edFilter, &QLineEdit::textChanged, filter_, &TListFilter::SetText);
    connect(filter_, &TListFilter::Changed, this, &TFilterBar::ShowCount);
    ShowCount();
}

void TFilterBar::Focus() {
    edFilter->setFocus(Qt::ShortcutFocusReason);
    edFilter->selectAll();
}

void TFilterBar::ShowCount() {
    // Without a filter the status bar already counts the maps.
    lbFilterCount->setText(filter_->Active() ? TListFilter::CountText(filter_->ShownCount(), filter_->Total())
                                             : QString());
}

bool TFilterBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edFilter && event->type() == QEvent::FocusIn)
        filter_->Prepare();
    if (watched == edFilter && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape && !edFilter->text().isEmpty()) {
            edFilter->clear();
            return true;
        }
        if (key == Qt::Key_Down || key == Qt::Key_Return || key == Qt::Key_Enter) {
            view_.setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace velmora
