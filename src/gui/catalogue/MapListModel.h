#pragma once

// The map list as a table model over the rows the commands work on.
//
// The model holds no copy of the rows: each cell is decoded from the row's bytes when the view asks for
// it, so only visible rows cost anything and 200 000 rows stay responsive. Commands change the rows
// directly and then tell the model what they changed (ResetGuard for loads and removals, MarksChanged,
// RowsChanged).

#include "operations/MapList.h"

#include <QAbstractTableModel>
#include <QIcon>

#include <array>
#include <functional>

namespace velmora {

class TMapListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TMapListModel(TMapRows& rows, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    /// Takes a header picture (Qt::DecorationRole), the sort arrow.
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role) override;

    TMapRows& Rows() { return rows_; }
    const TMapRows& Rows() const { return rows_; }

    /// Brackets a change of the rows' number or order that the model cannot follow in steps.
    class ResetGuard {
    public:
        explicit ResetGuard(TMapListModel& model) : model_(model) { model_.beginResetModel(); }
        ~ResetGuard() { model_.endResetModel(); }
        ResetGuard(const ResetGuard&) = delete;
        ResetGuard& operator=(const ResetGuard&) = delete;

    private:
        TMapListModel& model_;
    };

    /// The check marks of any rows changed.
    void MarksChanged();
    /// Texts and marks of any rows changed (rows reread).
    void RowsChanged();

    /// Three-way comparison of two rows: negative when a sorts before b.
    using TRowCompare = std::function<int(const TMapRow& a, const TMapRow& b)>;
    /// Reorders the rows stably: rows that compare equal keep their order. Selection and current row
    /// stay with their rows.
    void SortRows(const TRowCompare& compare);
    /// The same order as SortRows with platform::AsciiCompareAsUpper on the column's texts (reversed when
    /// descending), but each text is prepared once instead of once per comparison.
    void SortRowsByText(int column, bool ascending);

private:
    /// Puts the rows into the order given (from[i] is where the row now at i stood), keeping selection
    /// and current row with their rows.
    void ApplyOrder(const std::vector<int>& from);

    TMapRows& rows_;
    std::array<QIcon, mapfiles::ColumnCount> headerIcons_;
    QIcon errorIcon_; // beside the mark of a row whose file could not be read
};

} // namespace velmora
