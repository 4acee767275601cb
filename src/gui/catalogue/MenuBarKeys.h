#pragma once

// F10, and Alt pressed and released alone, take the keyboard to the main window's menu bar, as the
// desktops do; where the style already does it for Alt (Windows), it is left to the style.

#include <QObject>

class QMainWindow;

namespace velmora {

class TMenuBarKeys : public QObject {
    Q_OBJECT
public:
    /// Watches the keys typed anywhere in window; the window owns the object.
    explicit TMenuBarKeys(QMainWindow& window);

    /// Opens the menu bar's first menu, for the keyboard to go on from there.
    void OpenMenuBar();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QMainWindow& window_;
    bool altAlone_ = false; // Alt is down and no other key came since
    bool styleDoesAlt_ = false;
};

} // namespace velmora
