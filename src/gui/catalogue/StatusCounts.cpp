#include "gui/catalogue/StatusCounts.h"

#include <QAbstractItemModel>
#include <QItemSelectionModel>
#include <QTimer>

namespace velmora {

TListCounts CountRows(const TMapRows& rows) {
    TListCounts counts;
    counts.Maps = static_cast<int>(rows.size());
    for (const auto& row : rows) {
        counts.Marked += row->Checked ? 1 : 0;
        counts.Errors += row->LoadError.empty() ? 0 : 1; // its file could not be read
    }
    return counts;
}

TStatusCounts::TStatusCounts(const TMapRows& rows, QAbstractItemModel& model, QItemSelectionModel& selection,
                             QWidget* parent)
    : QLabel(parent), rows_(rows), selection_(selection) {
    setObjectName(QStringLiteral("StatusCounts"));
    connect(&model, &QAbstractItemModel::modelReset, this, &TStatusCounts::Schedule);
    connect(&model, &QAbstractItemModel::layoutChanged, this, &TStatusCounts::Schedule);
    connect(&model, &QAbstractItemModel::dataChanged, this, &TStatusCounts::Schedule);
    connect(&model, &QAbstractItemModel::rowsInserted, this, &TStatusCounts::Schedule);
    connect(&model, &QAbstractItemModel::rowsRemoved, this, &TStatusCounts::Schedule);
    connect(&selection, &QItemSelectionModel::selectionChanged, this, &TStatusCounts::Schedule);
    Update();
}

void TStatusCounts::Schedule() {
    if (scheduled_)
        return;
    scheduled_ = true;
    QTimer::singleShot(0, this, &TStatusCounts::Update);
}

void TStatusCounts::Update() {
    scheduled_ = false;
    counts_ = CountRows(rows_);
    counts_.Selected = static_cast<int>(selection_.selectedRows().size());
    setText(Text(counts_));
}

TListCounts TStatusCounts::Counts() {
    if (scheduled_)
        Update();
    return counts_;
}

QString TStatusCounts::Text(const TListCounts& c) {
    return QStringLiteral("Maps: %1   Marked: %2   Selected: %3   Errors: %4")
        .arg(c.Maps)
        .arg(c.Marked)
        .arg(c.Selected)
        .arg(c.Errors);
}

} // namespace velmora
