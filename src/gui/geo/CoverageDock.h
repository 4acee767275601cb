#pragma once

// The coverage map as a dock of the main window: every loaded map's footprint over the world, coloured by the
// map's state in the list, kept in step with the list's rows, marks and selection; a field that finds the
// maps covering a place; the maps that could not be placed listed under the map.
//
// The footprints are computed again when the list's rows are replaced or reread, and only while the dock is
// shown; a sort keeps them. They are computed on a worker: the list, its sorts and its selection go on
// meanwhile, the dock says how far the worker is, and a new list or the window's end cancels it.

#include "gui/geo/CoverageCanvas.h"
#include "operations/geo/CollectionFootprints.h"
#include "operations/geo/FootprintJob.h"

#include <QDockWidget>

#include <memory>
#include <optional>
#include <vector>

class QAbstractItemModel;
class QItemSelectionModel;
class QLabel;
class QLineEdit;
class QListWidget;
class QTimer;

namespace velmora::geoview {

class TCoverageDock : public QDockWidget {
    Q_OBJECT
public:
    /// model shows rows (row i of the model is rows[i]); selection is the list's; a map whose calibration
    /// points lie more than maxFitPixels from their fit is left unplaced.
    TCoverageDock(TMapRows& rows, QAbstractItemModel& model, QItemSelectionModel& selection, int maxFitPixels,
                  QWidget* parent = nullptr);
    ~TCoverageDock() override;

    /// The footprints of the list as it stands, computed now (or waited for) when the list changed since the
    /// last time.
    const TCollectionFootprints& Footprints();
    /// Whether the worker is computing footprints.
    bool Computing() const { return job_ != nullptr; }

    TCoverageCanvas* Canvas() const { return canvas_; }
    QListWidget* UnplacedList() const { return unplaced_; }
    QLineEdit* PlaceField() const { return placeField_; }
    QLabel* PlaceAnswer() const { return placeAnswer_; }
    /// "computing footprints… N of M" while the worker runs.
    QLabel* Progress() const { return progress_; }

    /// Selects the maps whose footprint holds the place written in the field, largest scale first.
    void FindPlace();
    /// The model row of a map of Footprints(), or -1 when it is no longer in the list.
    int RowOf(uint32_t id) const;
    /// What the map shows for a map.
    TFootprintState StateOf(uint32_t id) const;

signals:
    /// The footprints of the list are all computed and shown.
    void FootprintsReady();

private:
    void ListReplaced();
    void ListRefilled();
    /// Starts the worker unless it runs already.
    void Recompute();
    /// Takes the worker's footprints (waiting for them) and shows them.
    void Adopt();
    void ShowProgress();
    void Reposition();
    void SelectionChanged();
    void SelectMaps(const std::vector<uint32_t>& ids);
    void MarkMaps(const std::vector<uint32_t>& ids);

    TMapRows& rows_;
    int maxFitPixels_;
    QAbstractItemModel& model_;
    QItemSelectionModel& selection_;
    TCoverageCanvas* canvas_ = nullptr;
    QListWidget* unplaced_ = nullptr;
    QLineEdit* placeField_ = nullptr;
    QLabel* placeAnswer_ = nullptr;
    QLabel* progress_ = nullptr;
    QTimer* progressTimer_ = nullptr;
    QTimer* feedTimer_ = nullptr;

    TCollectionFootprints footprints_;
    std::unique_ptr<TFootprintJob> job_;
    unsigned jobNumber_ = 0; // of the latest job
    bool findPlaceWhenReady_ = false;
    bool stale_ = true;
    bool fitView_ = true;           // show the whole list at the next computation
    std::vector<int> rowOf_;        // map id -> model row
    std::vector<uint8_t> selected_; // map id -> selected in the list
};

} // namespace velmora::geoview
