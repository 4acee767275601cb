#pragma once

// The counts in the main window's status bar: maps in the list, marked, selected, and maps whose file
// could not be read. They follow the list model and the view's selection, counted once per turn of
// the event loop however many changes came in between.

#include "operations/MapList.h"

#include <QLabel>

class QAbstractItemModel;
class QItemSelectionModel;

namespace velmora {

struct TListCounts {
    int Maps = 0;
    int Marked = 0;
    int Selected = 0;
    int Errors = 0;
    bool operator==(const TListCounts&) const = default;
};

/// Counts the rows; Selected is left 0 (the view knows it).
TListCounts CountRows(const TMapRows& rows);

class TStatusCounts : public QLabel {
    Q_OBJECT
public:
    TStatusCounts(const TMapRows& rows, QAbstractItemModel& model, QItemSelectionModel& selection,
                  QWidget* parent = nullptr);

    /// The counts shown, brought up to date first.
    TListCounts Counts();
    static QString Text(const TListCounts& counts);

private:
    void Schedule();
    void Update();

    const TMapRows& rows_;
    QItemSelectionModel& selection_;
    bool scheduled_ = false;
    TListCounts counts_;
};

} // namespace velmora
