#include "gui/catalogue/MapListModel.h"

#include "gui/text/DisplayText.h"
#include "platform/Names.h"

#include <QApplication>
#include <QStyle>

#include <algorithm>
#include <string_view>

namespace velmora {

TMapListModel::TMapListModel(TMapRows& rows, QObject* parent)
    : QAbstractTableModel(parent), rows_(rows),
      errorIcon_(QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning)) {}

int TMapListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TMapListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : mapfiles::ColumnCount;
}

QVariant TMapListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || static_cast<size_t>(index.row()) >= rows_.size())
        return {};
    const TMapRow& row = *rows_[static_cast<size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return DisplayText(row.Texts[static_cast<size_t>(index.column())]);
    case Qt::ToolTipRole:
        // A row whose file could not be read tells why wherever the pointer rests on it.
        if (!row.LoadError.empty())
            return DisplayText(row.LoadError);
        return DisplayText(row.Texts[static_cast<size_t>(index.column())]);
    case Qt::DecorationRole:
        if (index.column() == 0 && !row.LoadError.empty())
            return errorIcon_;
        return {};
    case Qt::CheckStateRole:
        if (index.column() == 0)
            return row.Checked ? Qt::Checked : Qt::Unchecked;
        return {};
    default:
        return {};
    }
}

bool TMapListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || index.column() != 0 || !index.isValid() ||
        static_cast<size_t>(index.row()) >= rows_.size())
        return false;
    rows_[static_cast<size_t>(index.row())]->Checked = value.toInt() == Qt::Checked;
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags TMapListModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant TMapListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= mapfiles::ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return QString::fromLatin1(mapfiles::ColumnCaptions[static_cast<size_t>(section)]);
    if (role == Qt::DecorationRole && !headerIcons_[static_cast<size_t>(section)].isNull())
        return headerIcons_[static_cast<size_t>(section)];
    return {};
}

bool TMapListModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role) {
    if (orientation != Qt::Horizontal || role != Qt::DecorationRole || section < 0 ||
        section >= mapfiles::ColumnCount)
        return false;
    headerIcons_[static_cast<size_t>(section)] = value.value<QIcon>();
    emit headerDataChanged(orientation, section, section);
    return true;
}

void TMapListModel::MarksChanged() {
    if (!rows_.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::CheckStateRole});
}

void TMapListModel::RowsChanged() {
    if (!rows_.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void TMapListModel::SortRows(const TRowCompare& compare) {
    // Each entry carries its row and where the row stood, so the comparison reaches the row in one step.
    struct TEntry {
        const TMapRow* Row;
        int From;
    };
    std::vector<TEntry> entries(rows_.size());
    for (size_t i = 0; i < rows_.size(); ++i)
        entries[i] = {rows_[i].get(), static_cast<int>(i)};
    std::stable_sort(entries.begin(), entries.end(),
                     [&](const TEntry& a, const TEntry& b) { return compare(*a.Row, *b.Row) < 0; });
    std::vector<int> from(entries.size());
    std::transform(entries.begin(), entries.end(), from.begin(), [](const TEntry& e) { return e.From; });
    ApplyOrder(from);
}

void TMapListModel::SortRowsByText(int column, bool ascending) {
    // All keys in one buffer, ASCII letters already upper case: the comparisons of a sort of
    // 200 000 rows then run over memory that lies together instead of visiting every row again.
    std::string keys;
    size_t total = 0;
    for (const auto& row : rows_)
        total += row->Texts[static_cast<size_t>(column)].size();
    keys.reserve(total);
    struct TEntry {
        size_t Offset;
        size_t Length;
        int From;
    };
    std::vector<TEntry> entries(rows_.size());
    for (size_t i = 0; i < rows_.size(); ++i) {
        const std::string& text = rows_[i]->Texts[static_cast<size_t>(column)];
        entries[i] = {keys.size(), text.size(), static_cast<int>(i)};
        for (char c : text)
            keys += platform::AsciiUpper(c);
    }
    const char* base = keys.data();
    // Byte values compared unsigned, a prefix first: the order of platform::AsciiCompareAsUpper.
    auto compare = [base](const TEntry& a, const TEntry& b) {
        return std::string_view(base + a.Offset, a.Length)
            .compare(std::string_view(base + b.Offset, b.Length));
    };
    if (ascending)
        std::stable_sort(entries.begin(), entries.end(),
                         [&](const TEntry& a, const TEntry& b) { return compare(a, b) < 0; });
    else
        std::stable_sort(entries.begin(), entries.end(),
                         [&](const TEntry& a, const TEntry& b) { return compare(a, b) > 0; });
    std::vector<int> from(entries.size());
    std::transform(entries.begin(), entries.end(), from.begin(), [](const TEntry& e) { return e.From; });
    ApplyOrder(from);
}

void TMapListModel::ApplyOrder(const std::vector<int>& from) {
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);

    TMapRows sorted(rows_.size());
    std::vector<int> newPosition(rows_.size());
    for (size_t to = 0; to < from.size(); ++to) {
        const auto old = static_cast<size_t>(from[to]);
        sorted[to] = std::move(rows_[old]);
        newPosition[old] = static_cast<int>(to);
    }
    rows_.swap(sorted);

    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& i : before)
        after.append(index(newPosition[static_cast<size_t>(i.row())], i.column()));
    changePersistentIndexList(before, after);

    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

} // namespace velmora
