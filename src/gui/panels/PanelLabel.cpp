/*
 * A label that can report a smaller minimum width and then paints its text cut with an ellipsis.
 * One width test, taken afresh from the current text, font and size, decides both the painting and
 * the tooltip, so the two agree after every resize.
 */
#include "gui/panels/PanelLabel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

namespace tolva {

void TPanelLabel::SetMayShrink(bool mayShrink) {
    mayShrink_ = mayShrink;
    updateGeometry();
}

bool TPanelLabel::Elided() const {
    return mayShrink_ && fontMetrics().horizontalAdvance(text()) > contentsRect().width();
}

QSize TPanelLabel::minimumSizeHint() const {
    QSize size = QLabel::minimumSizeHint();
    if (mayShrink_)
        size.setWidth(std::min(size.width(), fontMetrics().horizontalAdvance(QStringLiteral("W…"))));
    return size;
}

bool TPanelLabel::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        // A tooltip set explicitly goes to QLabel instead. Hiding here removes a tip left over
        // from before the text fitted.
        if (Elided())
            QToolTip::showText(static_cast<QHelpEvent*>(e)->globalPos(), text(), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QLabel::event(e);
}

void TPanelLabel::paintEvent(QPaintEvent* e) {
    if (!Elided()) {
        QLabel::paintEvent(e);
        return;
    }
    QPainter painter(this);
    const QRect r = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, r.width());
    style()->drawItemText(&painter, r, static_cast<int>(alignment()), palette(), isEnabled(), shown,
                          foregroundRole());
}

} // namespace tolva
