#include "gui/geo/PreviewDock.h"

#include "geo/CalibrationPoints.h"
#include "geo/Footprint.h"
#include "geo/ImagePreview.h"
#include "gui/text/DisplayText.h"
#include "platform/Files.h"

#include <QAbstractItemModel>
#include <QItemSelectionModel>
#include <QPainter>

namespace velmora::geoview {
namespace {

// The reduced image's longer side: enough for a pane on a large screen.
constexpr int PreviewSide = 1024;

// The marks of the map file as it is now: a row of the list holds its facts, not its lines.
TPreviewMarks MarksOf(const std::string& mapFile) {
    TPreviewMarks marks;
    std::string bytes;
    if (!platform::ReadWholeFile(mapFile, bytes) || bytes.size() > mapfiles::TLines::MaxBytes)
        return marks;
    mapfiles::TLines lines;
    lines.AssignBytes(bytes);
    for (const auto& p : geo::ReadCalibrationPoints(lines))
        marks.Points.emplace_back(p.PixelX, p.PixelY);
    if (const auto border = geo::ReadBorder(lines))
        for (const auto& p : *border)
            marks.Border.emplace_back(p.X, p.Y);
    return marks;
}

} // namespace

TPreviewPane::TPreviewPane(QWidget* parent) : QWidget(parent) {
    setObjectName("pnPreview");
    setMinimumSize(120, 90);
}

void TPreviewPane::Show(QImage image, QSize fullSize, TPreviewMarks marks) {
    image_ = std::move(image);
    fullSize_ = fullSize;
    marks_ = std::move(marks);
    text_.clear();
    update();
}

void TPreviewPane::ShowText(const QString& text) {
    image_ = QImage();
    marks_ = {};
    text_ = text;
    update();
}

void TPreviewPane::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    if (image_.isNull()) {
        painter.drawText(rect().adjusted(6, 6, -6, -6), Qt::AlignCenter | Qt::TextWordWrap, text_);
        return;
    }
    // The image fitted into the pane; the marks placed by the full image's pixels.
    const QSizeF fitted = QSizeF(image_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    const QRectF target(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image_);
    const double sx = target.width() / std::max(1, fullSize_.width());
    const double sy = target.height() / std::max(1, fullSize_.height());
    auto place = [&](const QPointF& p) {
        return QPointF(target.left() + p.x() * sx, target.top() + p.y() * sy);
    };

    painter.setRenderHint(QPainter::Antialiasing);
    if (!marks_.Border.empty()) {
        QPolygonF border;
        for (const auto& p : marks_.Border)
            border << place(p);
        painter.setPen(QPen(QColor(0, 90, 255), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawPolygon(border);
    }
    painter.setPen(QPen(QColor(230, 0, 0), 2));
    for (const auto& p : marks_.Points) {
        const QPointF c = place(p);
        painter.drawEllipse(c, 5, 5);
        painter.drawLine(c - QPointF(8, 0), c + QPointF(8, 0));
        painter.drawLine(c - QPointF(0, 8), c + QPointF(0, 8));
    }
}

TPreviewDock::TPreviewDock(TMapRows& rows, QAbstractItemModel& model, QItemSelectionModel& selection,
                           QWidget* parent)
    : QDockWidget("Map preview", parent), rows_(rows), selection_(selection) {
    setObjectName("dkPreview");
    pane_ = new TPreviewPane(this);
    setWidget(pane_);
    pane_->ShowText("Select one map to see its image");
    reader_.setMaxThreadCount(1);
    connect(&selection_, &QItemSelectionModel::selectionChanged, this, &TPreviewDock::SelectionChanged);
    // The rows the selection stood for are going.
    connect(&model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        Cancel();
        pane_->ShowText("Select one map to see its image");
    });
}

TPreviewDock::~TPreviewDock() {
    Cancel();
    reader_.waitForDone();
}

void TPreviewDock::Cancel() {
    if (cancel_)
        *cancel_ = true;
    cancel_.reset();
    ++request_;
    if (loading_) {
        loading_ = false;
        emit LoadEnded();
    }
}

void TPreviewDock::SelectionChanged() {
    Cancel();
    const QModelIndexList chosen = selection_.selectedRows();
    if (chosen.size() != 1 || static_cast<size_t>(chosen.front().row()) >= rows_.size()) {
        pane_->ShowText(chosen.empty() ? "Select one map to see its image" : "Several maps are selected");
        return;
    }
    const TMapRow& row = *rows_[static_cast<size_t>(chosen.front().row())];
    if (!row.Data.Correct) {
        pane_->ShowText("The map's image is not found");
        return;
    }
    const std::string image =
        platform::JoinPath(mapfiles::GetImageDir(row.Texts, row.Data), row.Texts[mapfiles::colImageName]);
    TPreviewMarks marks = MarksOf(row.Data.MapFileName);
    pane_->ShowText("Reading " + DisplayText(image) + "...");

    auto cancel = std::make_shared<std::atomic<bool>>(false);
    cancel_ = cancel;
    const unsigned request = ++request_;
    loading_ = true;
    reader_.start([this, image, cancel, request, marks = std::move(marks)]() mutable {
        auto read = geo::ReadPreview(image, PreviewSide, *cancel);
        // The dock waits for this thread before it goes, so it is there to take the answer.
        QMetaObject::invokeMethod(
            this, [this, read = std::move(read), request, marks = std::move(marks)]() mutable {
                if (request != request_)
                    return; // the selection moved on
                loading_ = false;
                if (!read) {
                    pane_->ShowText("The image cannot be read: " + DisplayText(read.error().Text));
                } else {
                    auto& r = read.value();
                    QImage picture(r.Rgba.data(), r.Width, r.Height, r.Width * 4, QImage::Format_RGBA8888);
                    pane_->Show(picture.copy(), QSize(r.FullWidth, r.FullHeight), std::move(marks));
                }
                emit LoadEnded();
            });
    });
}

} // namespace velmora::geoview
