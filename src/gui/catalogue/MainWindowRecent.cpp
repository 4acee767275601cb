// TMainForm's memory of the folders it opened: Directory > Recent and the folder reopened at start.

#include "gui/catalogue/MainWindow.h"
#include "platform/AppPaths.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>

#include <cstdio>

namespace velmora {
namespace {

std::string RecentFile() {
    return platform::SettingsFilePath("vlm.ini");
}

} // namespace

void TMainForm::SetUpRecent() {
    Recent = ReadRecentFolders(RecentFile());
    QMenu* dir = findChild<QMenu*>(QStringLiteral("mnuDir"));
    recentMenu_ = new QMenu(QStringLiteral("Recent"), dir);
    recentMenu_->setObjectName(QStringLiteral("mnuRecent"));
    recentMenu_->menuAction()->setObjectName(QStringLiteral("mnuRecent"));
    // Right below the commands that open a folder.
    const QList<QAction*> items = dir->actions();
    dir->insertMenu(items.value(items.indexOf(MenuItem("mnuChooseRec")) + 1), recentMenu_);
    FillRecentMenu();
}

void TMainForm::FillRecentMenu() {
    recentMenu_->clear();
    for (size_t i = 0; i < Recent.size(); ++i) {
        const TRecentFolder& recent = Recent[i];
        QString caption = QDir::toNativeSeparators(QFile::decodeName(recent.Folder.c_str()));
        caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
        if (recent.WithSubdirs)
            caption += QStringLiteral(" (with subfolders)");
        // 1 to 9, then 0 for the tenth, as the digit keys lie.
        const QString key = QString::number((i + 1) % 10);
        QAction* open = recentMenu_->addAction(QLatin1Char('&') + key + QLatin1Char(' ') + caption);
        open->setObjectName(QStringLiteral("mnuRecent%1").arg(i + 1));
        connect(open, &QAction::triggered, this, [this, recent] {
            if (QDir(QFile::decodeName(recent.Folder.c_str())).exists())
                OpenDirectory(recent.Folder, recent.WithSubdirs);
            else
                host_->Log(recent.Folder + " - the folder is not there any more");
        });
    }
    recentMenu_->menuAction()->setEnabled(!Recent.empty());
}

void TMainForm::AddToRecent(const std::string& folder, bool withSubdirs) {
    AddRecentFolder(Recent, {folder, withSubdirs});
    FillRecentMenu();
    if (const auto written = WriteRecentFolders(RecentFile(), Recent); !written)
        std::fprintf(stderr, "%s\n", written.error().Text.c_str());
}

bool TMainForm::ReopenLast() {
    if (!Settings.vlReopenLast || Recent.empty() ||
        !QDir(QFile::decodeName(Recent.front().Folder.c_str())).exists())
        return false;
    const TRecentFolder last = Recent.front();
    OpenDirectory(last.Folder, last.WithSubdirs);
    return true;
}

} // namespace velmora
