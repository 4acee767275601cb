#include "gui/catalogue/EmptyListHint.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QEvent>
#include <QPainter>

namespace velmora {

TEmptyListHint::TEmptyListHint(QAbstractItemView& view) : QObject(&view), view_(view) {
    setObjectName(QStringLiteral("EmptyListHint"));
    view.viewport()->installEventFilter(this);
}

bool TEmptyListHint::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Paint || watched != view_.viewport() || !view_.model() ||
        view_.model()->rowCount() > 0)
        return false;
    // The view paints its (empty) grid first; the hint goes on top.
    QWidget* viewport = view_.viewport();
    viewport->removeEventFilter(this);
    QCoreApplication::sendEvent(viewport, event);
    viewport->installEventFilter(this);

    QPainter painter(viewport);
    painter.setPen(view_.palette().color(QPalette::Disabled, QPalette::Text));
    QFont title = view_.font();
    title.setPointSizeF(title.pointSizeF() * 1.4);
    const QRect area = viewport->rect();
    const int lineHeight = QFontMetrics(title).height();
    painter.setFont(title);
    painter.drawText(QRect(area.left(), area.center().y() - lineHeight, area.width(), lineHeight),
                     Qt::AlignCenter, Title());
    painter.setFont(view_.font());
    painter.drawText(QRect(area.left(), area.center().y() + 4, area.width(), lineHeight), Qt::AlignCenter,
                     Detail());
    return true;
}

} // namespace velmora
