#include "gui/catalogue/FolderDrop.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWidget>

namespace velmora {

TFolderDrop::TFolderDrop(QWidget& window, TOpen open) : QObject(&window), open_(std::move(open)) {
    setObjectName(QStringLiteral("FolderDrop"));
    window.setAcceptDrops(true);
    window.installEventFilter(this);
}

TDropped TFolderDrop::Dropped(const QMimeData* data) {
    TDropped dropped;
    if (!data || !data->hasUrls())
        return dropped;
    for (const QUrl& url : data->urls()) {
        const QFileInfo info(url.toLocalFile());
        if (url.isLocalFile() && info.isDir())
            return {info.absoluteFilePath(), {}};
    }
    for (const QUrl& url : data->urls()) {
        const QFileInfo info(url.toLocalFile());
        if (!url.isLocalFile() || !info.isFile() || info.suffix().compare("map", Qt::CaseInsensitive) != 0)
            continue;
        if (dropped.Folder.isEmpty())
            dropped.Folder = info.absolutePath();
        if (info.absolutePath() == dropped.Folder)
            dropped.MapFiles << info.absoluteFilePath();
    }
    return dropped;
}

bool TFolderDrop::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (Dropped(drag->mimeData()).Folder.isEmpty())
            drag->ignore();
        else
            drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const TDropped dropped = Dropped(drop->mimeData());
        if (dropped.Folder.isEmpty())
            return false;
        drop->acceptProposedAction();
        // The load runs once the drag has ended, so that the program that started it is not kept waiting.
        QTimer::singleShot(0, this, [this, dropped] { open_(dropped); });
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}

} // namespace velmora
