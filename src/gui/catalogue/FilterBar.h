#pragma once

// The filter field above the map list: what the user types there narrows the list as it is typed (see
// TListFilter), and the number of maps shown stands beside it. Esc in the field clears it, Down or Enter
// goes on to the list.

#include <QWidget>

class QLabel;
class QLineEdit;
class QTableView;

namespace velmora {

class TListFilter;

class TFilterBar : public QWidget {
    Q_OBJECT
public:
    /// A bar filtering the rows of view.
    TFilterBar(QTableView& view, QWidget* parent = nullptr);

    TListFilter& Filter() { return *filter_; }
    QLineEdit* edFilter = nullptr;
    QLabel* lbFilterCount = nullptr;

    /// Takes the keyboard to the field with its text selected, as Find does.
    void Focus();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowCount();

    QTableView& view_;
    TListFilter* filter_ = nullptr;
};

} // namespace velmora
