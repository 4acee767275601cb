#pragma once

// Folders dropped on the main window open as "Choose single" opens a folder. Anything else that is
// dragged over the window is refused, so the pointer shows that it cannot be dropped.

#include <QObject>

#include <functional>
#include <string>

class QMimeData;
class QWidget;

namespace velmora {

class TFolderDrop : public QObject {
    Q_OBJECT
public:
    using TOpen = std::function<void(const std::string& folder)>;
    /// Accepts drops on the window (and on every child that does not take them itself).
    TFolderDrop(QWidget& window, TOpen open);

    /// The local folder a drag carries; empty when it carries none. Of several, the first.
    static QString DroppedFolder(const QMimeData* data);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TOpen open_;
};

} // namespace velmora
