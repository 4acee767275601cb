#include "gui/catalogue/MenuBarKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QShortcut>
#include <QStyle>

namespace velmora {

TMenuBarKeys::TMenuBarKeys(QMainWindow& window) : QObject(&window), window_(window) {
    setObjectName(QStringLiteral("MenuBarKeys"));
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), &window);
    connect(f10, &QShortcut::activated, this, &TMenuBarKeys::OpenMenuBar);
    styleDoesAlt_ = window.style()->styleHint(QStyle::SH_MenuBar_AltKeyNavigation, nullptr, &window) != 0;
    // The keys go to whichever widget has the focus: they are watched on their way there.
    qApp->installEventFilter(this);
}

void TMenuBarKeys::OpenMenuBar() {
    QMenuBar* bar = window_.menuBar();
    for (QAction* menu : bar->actions())
        if (menu->isVisible() && menu->isEnabled()) {
            bar->setActiveAction(menu);
            return;
        }
}

bool TMenuBarKeys::eventFilter(QObject* watched, QEvent* event) {
    if (styleDoesAlt_ || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
        return QObject::eventFilter(watched, event);
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != &window_ || QApplication::activePopupWidget())
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->isAutoRepeat())
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress)
        altAlone_ = key->key() == Qt::Key_Alt && key->modifiers() == Qt::AltModifier;
    else if (key->key() == Qt::Key_Alt && altAlone_) {
        altAlone_ = false;
        OpenMenuBar();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace velmora
