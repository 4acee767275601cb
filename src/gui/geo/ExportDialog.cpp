#include "gui/geo/ExportDialog.h"

#include "gui/text/DisplayText.h"
#include "operations/geo/MapExportRows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace velmora::geoview {
namespace {

struct TFormatChoice {
    geo::TExportFormat Format;
    const char* Caption;
};
constexpr TFormatChoice Formats[] = {
    {geo::TExportFormat::Cog, "Cloud-Optimized GeoTIFF, one file per map"},
    {geo::TExportFormat::MbTiles, "MBTiles: one tile set of the maps"},
    {geo::TExportFormat::Gpkg, "GeoPackage tiles: one tile set of the maps"},
    {geo::TExportFormat::Kmz, "KMZ for GPS units, one file per map"},
    {geo::TExportFormat::Vrt, "VRT mosaic with the footprints beside it"},
};

// How often the progress bar follows the export.
constexpr int ProgressMs = 100;

// A size for a rough estimate: two figures at most, in the unit that keeps it short.
QString Size(int64_t bytes) {
    const double kb = static_cast<double>(bytes) / 1024.0, mb = kb / 1024.0, gb = mb / 1024.0;
    if (mb < 1)
        return QString::number(std::max(1.0, std::ceil(kb))) + " kB";
    if (gb < 1)
        return QString::number(mb < 10 ? std::ceil(mb * 10) / 10 : std::round(mb)) + " MB";
    return QString::number(gb < 10 ? std::ceil(gb * 10) / 10 : std::round(gb)) + " GB";
}

QString Duration(double seconds) {
    if (seconds < 60)
        return QString::number(std::max(1.0, std::round(seconds))) + " s";
    if (seconds < 90 * 60)
        return QString::number(std::round(seconds / 60)) + " min";
    return QString::number(std::round(seconds / 360) / 10) + " h";
}

} // namespace

TExportDialog::TExportDialog(const TMapRows& rows, int maxFitPixels, QWidget* parent)
    : QDialog(parent), maxFitPixels_(maxFitPixels) {
    setObjectName("dlgExportMaps");
    setWindowTitle("Export maps");
    // The copies take the lines, read again for the moment: the list's rows hold facts only.
    const TExportRows marked(rows);
    for (const auto& m : marked.Maps()) {
        items_.push_back(*m.Item);
        texts_.push_back(*m.Texts);
        maps_.push_back({&items_.back(), &texts_.back(), m.ImagePath});
    }

    cmbFormat = new QComboBox(this);
    cmbFormat->setObjectName("cmbFormat");
    for (const auto& f : Formats)
        cmbFormat->addItem(f.Caption, static_cast<int>(f.Format));
    edDestination = new QLineEdit(this);
    edDestination->setObjectName("edDestination");
    btnBrowse = new QPushButton("&Browse...", this);
    btnBrowse->setObjectName("btnBrowse");
    chkWholeImage = new QCheckBox("Keep the image outside the moving-map &border", this);
    chkWholeImage->setObjectName("chkWholeImage");
    cmbTiles = new QComboBox(this);
    cmbTiles->setObjectName("cmbTiles");
    cmbTiles->addItem("JPEG", static_cast<int>(geo::TTileImage::Jpeg));
    cmbTiles->addItem("PNG", static_cast<int>(geo::TTileImage::Png));
    chkJpeg = new QCheckBox("Compress as &JPEG (smaller, not lossless)", this);
    chkJpeg->setObjectName("chkJpeg");
    edEpsg = new QSpinBox(this);
    edEpsg->setObjectName("edEpsg");
    edEpsg->setRange(0, 999999);
    edEpsg->setSpecialValueText("the map's own");
    lbEstimate = new QLabel(this);
    lbEstimate->setObjectName("lbEstimate");
    // A tile set's estimate adds its tiles and zoom levels: it wraps beside the buttons rather than be cut.
    lbEstimate->setWordWrap(true);
    pbExport = new QProgressBar(this);
    pbExport->setObjectName("pbExport");
    pbExport->setRange(0, 1000);
    pbExport->setValue(0);
    meLog = new QPlainTextEdit(this);
    meLog->setObjectName("meLog");
    meLog->setReadOnly(true);
    btnExport = new QPushButton("&Export", this);
    btnExport->setObjectName("btnExport");
    btnExport->setDefault(true);
    btnCancel = new QPushButton("Close", this);
    btnCancel->setObjectName("btnCancel");
    tmrProgress_ = new QTimer(this);
    tmrProgress_->setInterval(ProgressMs);

    auto* destination = new QHBoxLayout;
    destination->addWidget(edDestination, 1);
    destination->addWidget(btnBrowse);
    auto* form = new QFormLayout;
    form->addRow("&Format:", cmbFormat);
    // A row of a layout gets no buddy of its own: the label is given one, so that its shortcut works.
    auto* destinationLabel = new QLabel("&Destination:", this);
    destinationLabel->setBuddy(edDestination);
    form->addRow(destinationLabel, destination);
    form->addRow("&Projection (EPSG):", edEpsg);
    form->addRow("&Tiles:", cmbTiles);
    form->addRow("", chkJpeg);
    form->addRow("", chkWholeImage);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lbEstimate, 1);
    buttons->addWidget(btnExport);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(pbExport);
    layout->addWidget(meLog, 1);
    layout->addLayout(buttons);
    resize(640, 420);

    connect(cmbFormat, &QComboBox::currentIndexChanged, this, [this] {
        FormatChanged();
        UpdateEstimate();
    });
    for (QCheckBox* box : {chkWholeImage, chkJpeg})
        connect(box, &QCheckBox::toggled, this, &TExportDialog::UpdateEstimate);
    connect(cmbTiles, &QComboBox::currentIndexChanged, this, &TExportDialog::UpdateEstimate);
    connect(btnBrowse, &QPushButton::clicked, this, &TExportDialog::Browse);
    connect(btnExport, &QPushButton::clicked, this, &TExportDialog::Start);
    connect(btnCancel, &QPushButton::clicked, this, [this] { running_ ? Cancel() : reject(); });
    connect(tmrProgress_, &QTimer::timeout, this, [this] { pbExport->setValue(permille_.load()); });
    FormatChanged();
    UpdateEstimate();
    if (!maps_.empty())
        surveyor_ = std::thread([this, fit = maxFitPixels_] {
            auto survey =
                std::make_shared<const geo::TExportSurvey>(geo::SurveyExport(maps_, fit, &stopSurvey_));
            QMetaObject::invokeMethod(
                this, [this, survey] { Surveyed(survey); }, Qt::QueuedConnection);
        });
}

TExportDialog::~TExportDialog() {
    stopSurvey_ = true;
    cancel_ = true;
    if (surveyor_.joinable())
        surveyor_.join();
    if (worker_.joinable())
        worker_.join();
}

geo::TExportOptions TExportDialog::Options() const {
    geo::TExportOptions options;
    options.Format = static_cast<geo::TExportFormat>(cmbFormat->currentData().toInt());
    options.Epsg = edEpsg->value();
    options.KeepWholeImage = chkWholeImage->isChecked();
    options.Tiles = static_cast<geo::TTileImage>(cmbTiles->currentData().toInt());
    options.LossyCog = chkJpeg->isChecked();
    options.MaxFitPixels = maxFitPixels_;
    return options;
}

void TExportDialog::FormatChanged() {
    const auto format = Options().Format;
    // Only what the format has: tile sets are in Web Mercator and KMZ in degrees, whatever is chosen.
    edEpsg->setEnabled(format == geo::TExportFormat::Cog || format == geo::TExportFormat::Vrt);
    cmbTiles->setEnabled(geo::WritesOneFile(format));
    chkJpeg->setEnabled(format == geo::TExportFormat::Cog);
    edDestination->setPlaceholderText(geo::WritesOneFile(format) ? "the file to write"
                                                                 : "the folder to write into");
}

void TExportDialog::Surveyed(std::shared_ptr<const geo::TExportSurvey> survey) {
    if (surveyor_.joinable())
        surveyor_.join();
    survey_ = std::move(survey);
    UpdateEstimate();
}

void TExportDialog::UpdateEstimate() {
    if (maps_.empty()) {
        lbEstimate->setText("No maps are marked.");
        btnExport->setEnabled(false);
        return;
    }
    if (!survey_) {
        lbEstimate->setText(QString("Maps: %1 marked, estimating…").arg(maps_.size()));
        btnExport->setEnabled(!running_);
        return;
    }
    const auto options = Options();
    const auto estimate = geo::EstimateExport(*survey_, options);
    QString text = QString("Maps: %1 of %2 can be placed; about %3, about %4")
                       .arg(estimate.Placed)
                       .arg(maps_.size())
                       .arg(Size(estimate.Bytes), Duration(estimate.Seconds));
    if (geo::WritesOneFile(options.Format) && estimate.Placed > 0)
        text += QString("; %1 tiles, zoom %2 to %3")
                    .arg(estimate.Tiles)
                    .arg(estimate.MinZoom)
                    .arg(estimate.MaxZoom);
    lbEstimate->setText(text);
    btnExport->setEnabled(!running_ && estimate.Placed > 0);
}

void TExportDialog::Browse() {
    const auto format = Options().Format;
    QString chosen;
    if (geo::WritesOneFile(format)) {
        const QString ext = format == geo::TExportFormat::MbTiles ? "mbtiles" : "gpkg";
        chosen = QFileDialog::getSaveFileName(this, "Export maps", "maps." + ext,
                                              QString("Tile set (*.%1)").arg(ext));
    } else {
        chosen = QFileDialog::getExistingDirectory(this, "Export maps into");
    }
    if (!chosen.isEmpty())
        edDestination->setText(chosen);
}

void TExportDialog::Start() {
    if (running_ || maps_.empty())
        return;
    const QString destination = edDestination->text().trimmed();
    if (destination.isEmpty()) {
        meLog->appendPlainText("Choose where to write the export.");
        return;
    }
    running_ = true;
    cancel_ = false;
    permille_ = 0;
    pbExport->setValue(0);
    for (QWidget* w : std::initializer_list<QWidget*>{cmbFormat, edDestination, btnBrowse, chkWholeImage,
                                                      cmbTiles, chkJpeg, edEpsg, btnExport})
        w->setEnabled(false);
    btnCancel->setText("Cancel");
    tmrProgress_->start();
    if (worker_.joinable())
        worker_.join();
    worker_ = std::thread([this, destination = FileSystemBytes(destination), options = Options()] {
        geo::TExportEvents events;
        events.Cancel = &cancel_;
        events.Progress = [this](double done) { permille_ = static_cast<int>(done * 1000); };
        events.Log = [this](const std::string& line) {
            QMetaObject::invokeMethod(
                this, [this, text = DisplayText(line)] { meLog->appendPlainText(text); },
                Qt::QueuedConnection);
        };
        const auto result = geo::ExportMaps(maps_, destination, options, events);
        QString summary;
        if (result)
            summary =
                QString("Exported: %1, skipped: %2").arg(result.value().Exported).arg(result.value().Skipped);
        else if (result.error().Text == "cancelled")
            summary = "Export cancelled";
        else
            summary = "Export failed: " + DisplayText(platform::Describe(result.error()));
        QMetaObject::invokeMethod(
            this, [this, summary] { Ended(summary); }, Qt::QueuedConnection);
    });
}

void TExportDialog::Cancel() {
    cancel_ = true;
    btnCancel->setEnabled(false);
}

void TExportDialog::Ended(const QString& summary) {
    if (worker_.joinable())
        worker_.join();
    running_ = false;
    tmrProgress_->stop();
    pbExport->setValue(permille_.load());
    meLog->appendPlainText(summary);
    FormatChanged();
    for (QWidget* w :
         std::initializer_list<QWidget*>{cmbFormat, edDestination, btnBrowse, chkWholeImage, btnCancel})
        w->setEnabled(true);
    btnCancel->setText("Close");
    UpdateEstimate();
    emit Finished(summary);
}

void TExportDialog::reject() {
    // Escape and the window's close button stop a running export rather than leave it running unseen.
    if (running_) {
        Cancel();
        return;
    }
    QDialog::reject();
}

} // namespace velmora::geoview
