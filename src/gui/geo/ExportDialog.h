#pragma once

// Geography > Export maps...: the marked maps out to COG, MBTiles, GeoPackage tiles, KMZ or a VRT mosaic.
// The user picks the format, the destination and the options and sees what the export should write and take
// before it starts; the export then runs on a thread of its own, with a progress bar, a line per map and
// Cancel, which leaves nothing half-written behind.
//
// What the export needs of the marked rows is copied when the dialog opens: the list may be reloaded or
// edited while the export runs. What the estimate needs of the maps' files is read once, on a thread of its
// own, when the dialog opens ("estimating…" shows meanwhile); a change of an option works the estimate
// out again from that in memory, never opening a file on the window's thread.

#include "geo/ExportEstimate.h"
#include "geo/MapExport.h"
#include "operations/MapList.h"

#include <QDialog>

#include <atomic>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTimer;

namespace velmora::geoview {

class TExportDialog : public QDialog {
    Q_OBJECT

public:
    TExportDialog(const TMapRows& rows, int maxFitPixels, QWidget* parent = nullptr);
    /// Cancels a running export and waits for it.
    ~TExportDialog() override;

    /// The export's options as the controls stand.
    geo::TExportOptions Options() const;
    bool Running() const { return running_; }

    QComboBox* cmbFormat = nullptr;
    QLineEdit* edDestination = nullptr;
    QPushButton* btnBrowse = nullptr;
    QCheckBox* chkWholeImage = nullptr;
    QComboBox* cmbTiles = nullptr;
    QCheckBox* chkJpeg = nullptr;
    QSpinBox* edEpsg = nullptr;
    QLabel* lbEstimate = nullptr;
    QProgressBar* pbExport = nullptr;
    QPlainTextEdit* meLog = nullptr;
    QPushButton* btnExport = nullptr;
    QPushButton* btnCancel = nullptr;

signals:
    /// The export ended; summary is its closing line ("Exported: 2, skipped: 0", "Export cancelled").
    void Finished(const QString& summary);

protected:
    void reject() override;

private:
    void FormatChanged();
    void Surveyed(std::shared_ptr<const geo::TExportSurvey> survey);
    void UpdateEstimate();
    void Browse();
    void Start();
    void Cancel();
    void Ended(const QString& summary);

    std::deque<mapfiles::TItemData> items_;
    std::deque<mapfiles::TMapTexts> texts_;
    std::vector<geo::TExportMap> maps_;
    int maxFitPixels_ = 0;
    std::thread surveyor_;
    std::atomic<bool> stopSurvey_{false};
    std::shared_ptr<const geo::TExportSurvey> survey_; // empty until the surveyor is done
    std::thread worker_;
    std::atomic<bool> cancel_{false};
    std::atomic<int> permille_{0};
    QTimer* tmrProgress_ = nullptr;
    bool running_ = false;
};

} // namespace velmora::geoview
