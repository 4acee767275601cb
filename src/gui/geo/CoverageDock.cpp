#include "gui/geo/CoverageDock.h"

#include "geo/PlaceText.h"
#include "gui/text/DisplayText.h"

#include <QAbstractItemModel>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <unordered_map>

namespace velmora::geoview {

TCoverageDock::TCoverageDock(TMapRows& rows, QAbstractItemModel& model, QItemSelectionModel& selection,
                             int maxFitPixels, QWidget* parent)
    : QDockWidget("Coverage map", parent), rows_(rows), maxFitPixels_(maxFitPixels), model_(model),
      selection_(selection) {
    setObjectName("dkCoverage");
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(2, 2, 2, 2);

    auto* placeRow = new QHBoxLayout;
    // Alt+P belongs to the Process menu: the field takes the first letter that no menu of the window uses.
    auto* placeCaption = new QLabel("Pl&ace:", body);
    placeCaption->setObjectName("lbPlace");
    placeField_ = new QLineEdit(body);
    placeField_->setObjectName("edPlace");
    placeField_->setPlaceholderText("longitude latitude: 37.62 55.75 or E37 37.2, N55 45");
    placeCaption->setBuddy(placeField_);
    placeAnswer_ = new QLabel(body);
    placeAnswer_->setObjectName("lbPlaceAnswer");
    placeRow->addWidget(placeCaption);
    placeRow->addWidget(placeField_, 1);
    placeRow->addWidget(placeAnswer_);
    layout->addLayout(placeRow);
    progress_ = new QLabel(body);
    progress_->setObjectName("lbFootprintProgress");
    progress_->hide();
    layout->addWidget(progress_);
    progressTimer_ = new QTimer(this);
    progressTimer_->setInterval(100);
    connect(progressTimer_, &QTimer::timeout, this, &TCoverageDock::ShowProgress);
    // The rows' file names go to the worker a slice per turn of the event loop: a slice takes milliseconds.
    feedTimer_ = new QTimer(this);
    feedTimer_->setInterval(0);
    connect(feedTimer_, &QTimer::timeout, this, [this] {
        if (!job_ || !job_->Feed(2000))
            feedTimer_->stop();
    });

    auto* split = new QSplitter(Qt::Vertical, body);
    canvas_ = new TCoverageCanvas(split);
    unplaced_ = new QListWidget(split);
    unplaced_->setObjectName("lbUnplaced");
    unplaced_->setToolTip("Maps that could not be placed on the earth, with the reason");
    split->addWidget(canvas_);
    split->addWidget(unplaced_);
    split->setStretchFactor(0, 5);
    split->setStretchFactor(1, 1);
    layout->addWidget(split, 1);
    setWidget(body);

    connect(placeField_, &QLineEdit::returnPressed, this, &TCoverageDock::FindPlace);
    connect(canvas_, &TCoverageCanvas::Picked, this, [this](const std::vector<uint32_t>& ids) {
        SelectMaps(ids.empty() ? ids : std::vector<uint32_t>{ids.front()});
    });
    connect(canvas_, &TCoverageCanvas::RectangleDrawn, this, &TCoverageDock::MarkMaps);
    connect(unplaced_, &QListWidget::currentRowChanged, this, [this](int) {
        if (auto* item = unplaced_->currentItem())
            SelectMaps({item->data(Qt::UserRole).toUInt()});
    });

    // Rows replaced or removed: the footprints point at rows that go, so the map lets go of them first.
    connect(&model_, &QAbstractItemModel::modelAboutToBeReset, this, &TCoverageDock::ListReplaced);
    connect(&model_, &QAbstractItemModel::rowsAboutToBeRemoved, this, &TCoverageDock::ListReplaced);
    connect(&model_, &QAbstractItemModel::modelReset, this, [this] {
        // A new list: the map shows it whole once it is computed.
        fitView_ = true;
        ListRefilled();
    });
    connect(&model_, &QAbstractItemModel::rowsRemoved, this, &TCoverageDock::ListRefilled);
    connect(&model_, &QAbstractItemModel::rowsInserted, this, &TCoverageDock::ListRefilled);
    connect(&model_, &QAbstractItemModel::layoutChanged, this, [this] {
        Reposition();
        SelectionChanged();
    });
    connect(&model_, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                // Marks only: the same footprints in other colours. Texts: rows reread, perhaps new borders.
                if (roles.size() == 1 && roles.front() == Qt::CheckStateRole)
                    canvas_->update();
                else
                    ListRefilled();
            });
    connect(&selection_, &QItemSelectionModel::selectionChanged, this, &TCoverageDock::SelectionChanged);
    connect(this, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (visible && stale_)
            Recompute();
    });
}

TCoverageDock::~TCoverageDock() {
    // The worker ends before the dock it reports to.
    job_.reset();
}

void TCoverageDock::ListReplaced() {
    // The rows the worker's answer points at are going: its answer is of no use.
    job_.reset();
    feedTimer_->stop();
    progressTimer_->stop();
    progress_->hide();
    stale_ = true;
    canvas_->SetContent(nullptr, {});
}

void TCoverageDock::ListRefilled() {
    ListReplaced();
    // The count answered the list that went; the place is looked up again when asked.
    if (!findPlaceWhenReady_)
        placeAnswer_->clear();
    // Once the command that changed the list is over; the footprints wait for the dock to be seen.
    QTimer::singleShot(0, this, [this] {
        if (stale_ && isVisible())
            Recompute();
    });
}

const TCollectionFootprints& TCoverageDock::Footprints() {
    if (stale_) {
        Recompute();
        Adopt();
    }
    return footprints_;
}

void TCoverageDock::Recompute() {
    if (job_)
        return;
    unplaced_->clear();
    unplaced_->hide();
    const unsigned job = ++jobNumber_;
    job_ = std::make_unique<TFootprintJob>(rows_, maxFitPixels_, [this, job] {
        // From the worker: the dock takes the answer on its own thread, unless a new list has started another
        // job since (the answer of this one was dropped with it).
        QMetaObject::invokeMethod(
            this,
            [this, job] {
                if (job == jobNumber_)
                    Adopt();
            },
            Qt::QueuedConnection);
    });
    feedTimer_->start();
    ShowProgress();
    progress_->show();
    progressTimer_->start();
}

void TCoverageDock::ShowProgress() {
    if (job_)
        progress_->setText(QString("computing footprints… %1 of %2").arg(job_->Done()).arg(job_->Total()));
}

void TCoverageDock::Adopt() {
    if (!job_)
        return; // taken already, or cancelled since the worker posted it
    footprints_ = job_->Take();
    job_.reset();
    feedTimer_->stop();
    progressTimer_->stop();
    progress_->hide();
    stale_ = false;
    Reposition();

    unplaced_->clear();
    for (uint32_t id = 0; id < footprints_.Rows.size(); ++id) {
        const auto& f = footprints_.Footprints[id];
        if (f.ok())
            continue;
        auto* item = new QListWidgetItem(
            DisplayText(footprints_.Rows[id]->Data.MapFileName + ": " + f.error().Text), unplaced_);
        item->setData(Qt::UserRole, id);
    }
    unplaced_->setVisible(unplaced_->count() > 0);

    canvas_->SetContent(&footprints_.Index, [this](uint32_t id) { return StateOf(id); });
    if (fitView_) {
        std::optional<geo::TBox> all;
        for (uint32_t id = 0; id < footprints_.Rows.size(); ++id)
            if (footprints_.Footprints[id].ok()) {
                const geo::TBox& b = footprints_.Index.Box(id);
                all = !all ? b
                           : geo::TBox{std::min(all->MinLon, b.MinLon), std::min(all->MinLat, b.MinLat),
                                       std::max(all->MaxLon, b.MaxLon), std::max(all->MaxLat, b.MaxLat)};
            }
        if (all) {
            canvas_->ShowBox(*all);
            fitView_ = false;
        }
    }
    SelectionChanged();
    if (findPlaceWhenReady_) {
        findPlaceWhenReady_ = false;
        FindPlace();
    }
    emit FootprintsReady();
}

void TCoverageDock::Reposition() {
    // Footprints not computed yet are placed when they are; a sort of a long list must not pay for them.
    if (stale_)
        return;
    std::unordered_map<const TMapRow*, int> rowOfPointer;
    rowOfPointer.reserve(rows_.size());
    for (size_t i = 0; i < rows_.size(); ++i)
        rowOfPointer.emplace(rows_[i].get(), static_cast<int>(i));
    rowOf_.assign(footprints_.Rows.size(), -1);
    for (size_t id = 0; id < footprints_.Rows.size(); ++id)
        if (auto at = rowOfPointer.find(footprints_.Rows[id]); at != rowOfPointer.end())
            rowOf_[id] = at->second;
}

int TCoverageDock::RowOf(uint32_t id) const {
    return id < rowOf_.size() ? rowOf_[id] : -1;
}

TFootprintState TCoverageDock::StateOf(uint32_t id) const {
    if (id < selected_.size() && selected_[id])
        return TFootprintState::Selected;
    const TMapRow& row = *footprints_.Rows[id];
    if (!row.Data.Correct)
        return TFootprintState::Failed;
    return row.Checked ? TFootprintState::Marked : TFootprintState::Plain;
}

void TCoverageDock::SelectionChanged() {
    if (stale_)
        return;
    std::vector<int> idAtRow(rows_.size(), -1);
    for (size_t id = 0; id < rowOf_.size(); ++id)
        if (rowOf_[id] >= 0)
            idAtRow[static_cast<size_t>(rowOf_[id])] = static_cast<int>(id);
    selected_.assign(footprints_.Rows.size(), 0);
    int only = -1, count = 0;
    for (const QModelIndex& index : selection_.selectedRows()) {
        const int id = static_cast<size_t>(index.row()) < idAtRow.size()
                           ? idAtRow[static_cast<size_t>(index.row())]
                           : -1;
        if (id < 0)
            continue;
        selected_[static_cast<size_t>(id)] = 1;
        only = id;
        ++count;
    }
    // One map chosen in the list and out of sight: the map goes to it.
    if (count == 1 && footprints_.Footprints[static_cast<size_t>(only)].ok()) {
        const geo::TBox& box = footprints_.Index.Box(static_cast<size_t>(only));
        if (!canvas_->View().Visible().Meets(box))
            canvas_->ShowBox(box);
    }
    canvas_->update();
}

void TCoverageDock::SelectMaps(const std::vector<uint32_t>& ids) {
    QItemSelection chosen;
    QModelIndex first;
    for (uint32_t id : ids) {
        const int row = RowOf(id);
        if (row < 0)
            continue;
        const QModelIndex index = model_.index(row, 0);
        if (!first.isValid())
            first = index;
        chosen.select(index, index);
    }
    if (!first.isValid()) {
        selection_.clearSelection();
        return;
    }
    // The current row moves to the first map so that the list scrolls to it.
    selection_.setCurrentIndex(first, QItemSelectionModel::NoUpdate);
    selection_.select(chosen, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TCoverageDock::MarkMaps(const std::vector<uint32_t>& ids) {
    for (uint32_t id : ids)
        if (const int row = RowOf(id); row >= 0)
            model_.setData(model_.index(row, 0), Qt::Checked, Qt::CheckStateRole);
}

void TCoverageDock::FindPlace() {
    const auto place = geo::ParsePlace(placeField_->text().toStdString());
    if (!place) {
        placeAnswer_->setText("Not a place");
        canvas_->SetPlace(std::nullopt);
        return;
    }
    if (stale_) {
        // Asked while the worker computes: answered when it is done.
        findPlaceWhenReady_ = true;
        placeAnswer_->setText("Looking once the footprints are computed");
        Recompute();
        return;
    }
    const auto ids = CoveringMaps(footprints_, *place);
    placeAnswer_->setText(QString("Maps covering it: %1").arg(ids.size()));
    canvas_->SetPlace(place);
    canvas_->CentreOn(*place);
    SelectMaps(ids);
}

} // namespace velmora::geoview
