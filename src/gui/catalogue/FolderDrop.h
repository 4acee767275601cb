#pragma once

// Folders and map files dropped on the main window. A folder opens as a Directory command opens one; map
// files (*.map) open the folder of the first of them, and those of them that lie in it are selected once
// it is loaded. Anything else that is dragged over the window is refused, so the pointer shows that it
// cannot be dropped.

#include <QObject>
#include <QStringList>

#include <functional>

class QMimeData;
class QWidget;

namespace velmora {

/// What a drag carries that the window can open: a folder, or map files and their folder.
struct TDropped {
    QString Folder;       // empty: nothing to open
    QStringList MapFiles; // the map files dropped that lie in Folder; empty when a folder was dropped
};

class TFolderDrop : public QObject {
    Q_OBJECT
public:
    using TOpen = std::function<void(const TDropped& dropped)>;
    /// Accepts drops on the window (and on every child that does not take them itself).
    TFolderDrop(QWidget& window, TOpen open);

    /// The first local folder a drag carries; without one, the map files of the folder of the first map
    /// file it carries.
    static TDropped Dropped(const QMimeData* data);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TOpen open_;
};

} // namespace velmora
