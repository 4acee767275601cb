#include "gui/catalogue/FolderDrop.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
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

QString TFolderDrop::DroppedFolder(const QMimeData* data) {
    if (!data || !data->hasUrls())
        return {};
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        const QFileInfo info(url.toLocalFile());
        if (info.isDir())
            return info.absoluteFilePath();
    }
    return {};
}

bool TFolderDrop::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (DroppedFolder(drag->mimeData()).isEmpty())
            drag->ignore();
        else
            drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QString folder = DroppedFolder(drop->mimeData());
        if (folder.isEmpty())
            return false;
        drop->acceptProposedAction();
        // The load runs once the drag has ended, so that the program that started it is not kept waiting.
        const std::string path = QFile::encodeName(folder).toStdString();
        QTimer::singleShot(0, this, [this, path] { open_(path); });
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}

} // namespace velmora
