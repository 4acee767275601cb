#include "gui/catalogue/ListFilter.h"

#include "engine/progress/ProgressTexts.h"
#include "mapfiles/MapItem.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QTableView>
#include <QTimer>

#include <string_view>

namespace velmora {

const std::array<int, 6> TListFilter::Columns = {mapfiles::colMapPath, mapfiles::colMapFile,
                                                 mapfiles::colMapName, mapfiles::colImageName,
                                                 mapfiles::colDatum,   mapfiles::colProjection};

namespace {

// Folds the letters to the case that compares without regard to case, in place and one for one, so that
// the rows' bounds stay where they are: ASCII by a table-free step, the rest as Qt folds single
// characters (a character whose fold would take two places keeps its own form).
void FoldInPlace(QString& text) {
    for (QChar& c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            if (u >= 'A' && u <= 'Z')
                c = QChar(static_cast<char16_t>(u + ('a' - 'A')));
        } else if (!c.isSurrogate()) {
            c = c.toCaseFolded();
        }
    }
}

} // namespace

TListFilter::TListFilter(QTableView& view) : QObject(&view), view_(view), model_(*view.model()) {
    setObjectName(QStringLiteral("ListFilter"));
    shownCount_ = model_.rowCount();
    connect(&model_, &QAbstractItemModel::modelReset, this, &TListFilter::ListChanged);
    connect(&model_, &QAbstractItemModel::rowsInserted, this, &TListFilter::ListChanged);
    connect(&model_, &QAbstractItemModel::rowsRemoved, this, &TListFilter::ListChanged);
    connect(&model_, &QAbstractItemModel::layoutChanged, this, &TListFilter::ListChanged);
    connect(&model_, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                // A change of marks alone leaves every searched text as it was.
                if (roles.size() == 1 && roles.front() == Qt::CheckStateRole)
                    return;
                ListChanged();
            });
}

int TListFilter::Total() const {
    return model_.rowCount();
}

void TListFilter::SetText(const QString& text) {
    const bool narrows = Active() && prepared_ && text.startsWith(text_);
    text_ = text;
    QString folded = text.simplified();
    FoldInPlace(folded);
    words_ = folded.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Every word of the longer text holds one of the shorter text's words: rows already hidden stay so.
    Apply(narrows);
}

void TListFilter::Prepare() {
    if (prepared_)
        return;
    const int rows = model_.rowCount();
    texts_.clear();
    offsets_.assign(static_cast<size_t>(rows) + 1, 0);
    for (int r = 0; r < rows; ++r) {
        for (int c : Columns) {
            texts_ += model_.data(model_.index(r, c), Qt::DisplayRole).toString();
            // A separator that no word holds keeps a word from matching across two cells.
            texts_ += QLatin1Char('\n');
        }
        offsets_[static_cast<size_t>(r) + 1] = texts_.size();
    }
    FoldInPlace(texts_);
    prepared_ = true;
}

bool TListFilter::Matches(int row) const {
    const auto r = static_cast<size_t>(row);
    const QStringView texts = QStringView(texts_).mid(offsets_[r], offsets_[r + 1] - offsets_[r]);
    for (const QString& word : words_)
        if (!texts.contains(word))
            return false;
    return true;
}

void TListFilter::Apply(bool onlyShown) {
    const int rows = model_.rowCount();
    if (Active())
        Prepare();
    QHeaderView& header = *view_.verticalHeader();
    // Each row hidden one by one would repaint and measure the rows above it, and tell the view so: the
    // view is brought up to date once at the end instead.
    const bool updates = header.updatesEnabled();
    header.setUpdatesEnabled(false);
    const bool blocked = header.blockSignals(true);
    int shown = 0;
    for (int r = 0; r < rows; ++r) {
        const bool hidden = view_.isRowHidden(r);
        if (onlyShown && hidden)
            continue;
        const bool show = !Active() || Matches(r);
        if (show == hidden)
            view_.setRowHidden(r, !show);
        shown += show ? 1 : 0;
    }
    header.blockSignals(blocked);
    header.setUpdatesEnabled(updates);
    shownCount_ = shown;
    QMetaObject::invokeMethod(&view_, "updateGeometries");
    view_.viewport()->update();
    emit Changed();
}

void TListFilter::ListChanged() {
    texts_ = {};
    offsets_ = {};
    prepared_ = false;
    ApplyLater();
}

void TListFilter::ApplyLater() {
    // A load adds rows in many steps: the filter applies once they have come in.
    if (applyScheduled_)
        return;
    applyScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        applyScheduled_ = false;
        Apply(false);
    });
}

std::vector<bool> TListFilter::ShownRows() const {
    if (!Active())
        return {};
    const int rows = model_.rowCount();
    std::vector<bool> shown(static_cast<size_t>(rows));
    for (int r = 0; r < rows; ++r)
        shown[static_cast<size_t>(r)] = !view_.isRowHidden(r);
    return shown;
}

QString TListFilter::CountText(int shown, int total) {
    return QString::fromStdString(tolva::FormatCount(shown) + " of " + tolva::FormatCount(total) + " maps");
}

} // namespace velmora
