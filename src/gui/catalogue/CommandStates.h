#pragma once

// Keeps the main window's commands enabled only while they can do something: the Mark commands and the
// list's own commands need rows, the checks, the removal and every command of the Process menu need a
// marked row, the rescan needs folders in use. A command the program cannot run at all (one still to
// come, or the resave without the map viewer's interface) stays disabled whatever the list holds.
//
// A mark that is set turns the commands on at once; a change that may have taken the last mark away is
// counted again at the next turn of the event loop.

#include "operations/DirList.h"
#include "operations/MapList.h"

#include <QObject>

#include <vector>

class QAbstractItemModel;
class QAction;
class QMainWindow;

namespace velmora {

class TCommandStates : public QObject {
    Q_OBJECT
public:
    /// Takes the commands of the window's menus as they are now as the ones that can run at all.
    TCommandStates(QMainWindow& window, const TMapRows& rows, const TDirList& dirsInUse,
                   QAbstractItemModel& model);

    /// Enables and disables the commands for the rows as they are now.
    void Update();

private:
    void UpdateLater();

    const TMapRows& rows_;
    const TDirList& dirsInUse_;
    QAbstractItemModel& model_;
    std::vector<QAction*> needRows_;
    std::vector<QAction*> needMarks_;
    std::vector<QAction*> needDirs_;
    bool scheduled_ = false;
};

} // namespace velmora
