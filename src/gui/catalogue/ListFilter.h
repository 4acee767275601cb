#pragma once

// TListFilter: narrows the map list to the rows whose texts hold every word the user typed.
//
// The words are looked for, without regard to letter case, in the texts the list shows in the columns
// "map path", "map file", "map name", "image name", "datum" and "projection": what the user reads is what
// the filter finds, whatever a row holds behind it. Rows that do not match are hidden in the view; the
// model, the rows and their order stay as they are, so every command still sees the whole list.
//
// To answer each keystroke at once over a few hundred thousand rows, the searched texts of all rows are
// gathered once into one folded buffer (Prepare, done when the field gets the keyboard); it is dropped
// when the list changes. A text that only adds to the previous one looks only at the rows still shown.

#include <QObject>
#include <QStringList>

#include <array>
#include <vector>

class QAbstractItemModel;
class QTableView;

namespace velmora {

class TListFilter : public QObject {
    Q_OBJECT
public:
    /// The columns the filter searches.
    static const std::array<int, 6> Columns;

    /// Filters the rows of the view's model; the view owns the filter.
    explicit TListFilter(QTableView& view);

    /// Shows only the rows that hold every blank-separated word of text; an empty text shows all rows.
    void SetText(const QString& text);
    QString Text() const { return text_; }
    /// Whether the text holds a word, so that rows may be hidden.
    bool Active() const { return !words_.isEmpty(); }

    int ShownCount() const { return shownCount_; }
    int Total() const;
    /// One flag per row of the model, set for the rows shown; empty while the filter is not active.
    std::vector<bool> ShownRows() const;

    /// Gathers the searched texts now, so that the first keystroke does not wait for them.
    void Prepare();

    /// "1 240 of 200 000 maps".
    static QString CountText(int shown, int total);

signals:
    /// The rows shown changed (their number or which they are).
    void Changed();

private:
    /// The list changed: the gathered texts no longer hold, and the filter applies again soon.
    void ListChanged();
    void ApplyLater();
    /// Hides the rows that do not match; with onlyShown, hidden rows stay hidden without a look.
    void Apply(bool onlyShown);
    bool Matches(int row) const;

    QTableView& view_;
    QAbstractItemModel& model_;
    QString text_;
    QStringList words_; // folded
    // The searched texts of all rows, folded, one after another; row r's are [offsets_[r], offsets_[r+1]).
    QString texts_;
    std::vector<qsizetype> offsets_;
    bool prepared_ = false;
    bool applyScheduled_ = false;
    int shownCount_ = 0;
};

} // namespace velmora
