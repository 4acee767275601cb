#pragma once

// The words an empty map list shows in its middle, so that a first start does not face a blank grid.

#include <QObject>

class QAbstractItemView;

namespace velmora {

class TEmptyListHint : public QObject {
    Q_OBJECT
public:
    /// Paints on the view's viewport while its model has no rows; the view owns the hint.
    explicit TEmptyListHint(QAbstractItemView& view);

    static QString Title() { return QStringLiteral("Open a folder…"); }
    static QString Detail() {
        return QStringLiteral("Directory › Choose single, or drop a folder with map files on the window");
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAbstractItemView& view_;
};

} // namespace velmora
