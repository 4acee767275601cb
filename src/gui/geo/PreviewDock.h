#pragma once

// The preview of the map selected in the list: its image reduced to the pane, with the calibration points and
// the moving-map border drawn on it. The image is read on a thread of the dock's own; a new selection cancels
// the read under way, and an answer that comes after the selection moved on is dropped.

#include "operations/MapList.h"

#include <QDockWidget>
#include <QImage>
#include <QThreadPool>

#include <atomic>
#include <memory>
#include <vector>

class QAbstractItemModel;
class QItemSelectionModel;
class QLabel;

namespace velmora::geoview {

/// What the pane draws over the image, in the image's own pixels.
struct TPreviewMarks {
    std::vector<QPointF> Points; // calibration points
    std::vector<QPointF> Border; // the moving-map border, empty when there is none
};

/// The pane itself: the image scaled to fit, the marks over it, or a line of text.
class TPreviewPane : public QWidget {
    Q_OBJECT
public:
    explicit TPreviewPane(QWidget* parent = nullptr);
    /// The reduced image, the size of the image it stands for, and the marks.
    void Show(QImage image, QSize fullSize, TPreviewMarks marks);
    void ShowText(const QString& text);
    const QImage& Image() const { return image_; }
    const QString& Text() const { return text_; }

    QSize sizeHint() const override { return {320, 240}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
    QSize fullSize_;
    TPreviewMarks marks_;
    QString text_;
};

class TPreviewDock : public QDockWidget {
    Q_OBJECT
public:
    TPreviewDock(TMapRows& rows, QAbstractItemModel& model, QItemSelectionModel& selection,
                 QWidget* parent = nullptr);
    ~TPreviewDock() override;

    TPreviewPane* Pane() const { return pane_; }
    /// Whether an image is being read.
    bool Loading() const { return loading_; }

signals:
    /// A read ended: shown, failed, or dropped because the selection had moved on.
    void LoadEnded();

private:
    void SelectionChanged();
    void Cancel();

    TMapRows& rows_;
    QItemSelectionModel& selection_;
    TPreviewPane* pane_ = nullptr;
    QThreadPool reader_;
    std::shared_ptr<std::atomic<bool>> cancel_;
    unsigned request_ = 0;
    bool loading_ = false;
};

} // namespace velmora::geoview
