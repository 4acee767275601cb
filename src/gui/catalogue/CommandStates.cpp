#include "gui/catalogue/CommandStates.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QTimer>

#include <algorithm>

namespace velmora {
namespace {

// Every item of a menu and its submenus, the submenus' own entries included.
void Collect(QMenu& menu, std::vector<QAction*>& into) {
    for (QAction* a : menu.actions()) {
        if (a->isSeparator())
            continue;
        if (QMenu* sub = a->menu())
            Collect(*sub, into);
        if (a->isEnabled())
            into.push_back(a);
    }
}

} // namespace

TCommandStates::TCommandStates(QMainWindow& window, const TMapRows& rows, const TDirList& dirsInUse,
                               QAbstractItemModel& model)
    : QObject(&window), rows_(rows), dirsInUse_(dirsInUse), model_(model) {
    setObjectName(QStringLiteral("CommandStates"));
    auto menu = [&](const char* name) { return window.findChild<QMenu*>(QString::fromLatin1(name)); };
    auto item = [&](const char* name) { return window.findChild<QAction*>(QString::fromLatin1(name)); };
    if (QMenu* mark = menu("mnuMark"))
        Collect(*mark, needRows_);
    for (const char* name : {"mnuShowDirs", "mnuSelectAll"})
        if (QAction* a = item(name))
            needRows_.push_back(a);
    for (const char* name :
         {"mnuRemoveFromList", "mnuCheckUnique", "mnuCheckMapNames", "mnuCheckMapNamesAndMapPathsAreUnique",
          "mnuCheckMapNamesAndImagePathsAreUnique", "mnuCalcImagesSize"})
        if (QAction* a = item(name); a && a->isEnabled())
            needMarks_.push_back(a);
    if (QMenu* process = menu("mnuProcess"))
        Collect(*process, needMarks_);
    if (QAction* a = item("mnuRescanDirs"))
        needDirs_.push_back(a);

    connect(&model, &QAbstractItemModel::modelReset, this, &TCommandStates::Update);
    connect(&model, &QAbstractItemModel::rowsInserted, this, &TCommandStates::Update);
    connect(&model, &QAbstractItemModel::rowsRemoved, this, &TCommandStates::Update);
    connect(&model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
                if (from.row() == to.row() && roles.size() == 1 && roles.front() == Qt::CheckStateRole) {
                    // One mark set: the commands that need one can run now, whatever else is marked. One
                    // taken away may have been the last; marks clicked away one by one are counted once.
                    if (model_.data(from.siblingAtColumn(0), Qt::CheckStateRole).toInt() == Qt::Checked)
                        for (QAction* a : needMarks_)
                            a->setEnabled(true);
                    else
                        UpdateLater();
                    return;
                }
                if (roles.isEmpty() || roles.contains(Qt::CheckStateRole))
                    Update();
            });
    Update();
}

void TCommandStates::UpdateLater() {
    if (scheduled_)
        return;
    scheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        scheduled_ = false;
        Update();
    });
}

void TCommandStates::Update() {
    const bool anyRows = !rows_.empty();
    const bool anyMarked = std::any_of(rows_.begin(), rows_.end(), [](const auto& r) { return r->Checked; });
    for (QAction* a : needRows_)
        a->setEnabled(anyRows);
    for (QAction* a : needMarks_)
        a->setEnabled(anyMarked);
    for (QAction* a : needDirs_)
        a->setEnabled(!dirsInUse_.Items().empty());
}

} // namespace velmora
