// Geography > Export maps... in the main window, offscreen, on a copy of real map files with their images:
// the dialog estimates the marked maps' export, runs it off the window's thread with a line per map, and a
// Cancel (the button or Escape) stops it leaving nothing behind while the dialog stays open.

#include "ScriptedHost.h"
#include "gui/catalogue/MainWindow.h"
#include "gui/geo/ExportDialog.h"
#include "support/TempDir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <memory>

using namespace velmora;
using geoview::TExportDialog;
using testsupport::TempDir;

namespace {

// Long enough for a warp of the fixtures' small images and a tile set of them on a busy machine.
constexpr int ExportTimeoutMs = 60000;

void ChooseFormat(TExportDialog& dialog, geo::TExportFormat format) {
    dialog.cmbFormat->setCurrentIndex(dialog.cmbFormat->findData(static_cast<int>(format)));
}

} // namespace

class ExportDialogTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempDir> dir_;
    std::unique_ptr<TMainForm> form_;

    /// The folder "maps" with copies of the fixture maps named and their images, count times each.
    void CopyMaps(const std::vector<std::string>& names, int count) {
        const std::string from = VELMORA_FIXTURES_DIR "/maps/gt-ozi/";
        std::filesystem::create_directories(dir_->file("maps"));
        for (const auto& name : names)
            for (int i = 0; i < count; ++i) {
                const std::string to = dir_->file("maps/" + name + (i ? "-" + std::to_string(i) : ""));
                std::filesystem::copy_file(from + name + ".map", to + ".map");
                std::filesystem::copy_file(from + name + ".jpg", to + ".jpg");
            }
    }
    TExportDialog* OpenDialog(size_t maps) {
        form_->OpenDirectory(dir_->file("maps"), false);
        // The list loads on a thread of its own; the maps whose image is found come marked.
        if (!QTest::qWaitFor([&] { return form_->Rows.size() == maps; }, ExportTimeoutMs))
            return nullptr;
        form_->MenuItem("mnuExportMaps")->trigger();
        auto* dialog = form_->findChild<TExportDialog*>("dlgExportMaps");
        if (dialog)
            (void)QTest::qWaitForWindowExposed(dialog);
        return dialog;
    }

private slots:
    void init() {
        dir_ = std::make_unique<TempDir>();
        form_ = std::make_unique<TMainForm>();
        testsupport::Script(*form_);
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    }
    void cleanup() {
        form_.reset();
        dir_.reset();
    }

    void exportsTheMarkedMapsWithALinePerMap() {
        CopyMaps({"mer", "ace"}, 1);
        TExportDialog* dialog = OpenDialog(2);
        QVERIFY(dialog);
        ChooseFormat(*dialog, geo::TExportFormat::Cog);
        // The images are read for the estimate on a thread of its own.
        QTRY_VERIFY2_WITH_TIMEOUT(dialog->lbEstimate->text().startsWith("Maps: 2 of 2 can be placed; about "),
                                  qPrintable(dialog->lbEstimate->text()), ExportTimeoutMs);
        dialog->edDestination->setText(QString::fromStdString(dir_->file("out")));
        QTest::mouseClick(dialog->btnExport, Qt::LeftButton);
        QVERIFY(dialog->Running());
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->Running(), ExportTimeoutMs);
        const QString log = dialog->meLog->toPlainText();
        for (const char* name : {"mer", "ace"}) {
            QVERIFY2(log.contains(QString::fromStdString(dir_->file("maps/") + name + ".map - exported")),
                     qPrintable(log));
            QVERIFY(std::filesystem::is_regular_file(dir_->file("out/") + name + ".tif"));
        }
        QVERIFY2(log.endsWith("Exported: 2, skipped: 0"), qPrintable(log));
        // The closing line reaches the window's status log as well.
        QVERIFY(form_->meRes->toPlainText().contains("Exported: 2, skipped: 0"));
        QCOMPARE(dialog->btnCancel->text(), QString("Close"));
    }

    void estimateFollowsTheOptionsWithoutOpeningTheImagesAgain() {
        CopyMaps({"mer", "ace"}, 1);
        TExportDialog* dialog = OpenDialog(2);
        QVERIFY(dialog);
        QTRY_VERIFY2_WITH_TIMEOUT(dialog->lbEstimate->text().startsWith("Maps: 2 of 2 can be placed; "),
                                  qPrintable(dialog->lbEstimate->text()), ExportTimeoutMs);
        // Gone after the dialog opened: an estimate that opened them again would place none.
        for (const char* name : {"mer", "ace"})
            QVERIFY(std::filesystem::remove(dir_->file("maps/") + name + ".jpg"));
        for (auto format : {geo::TExportFormat::Cog, geo::TExportFormat::MbTiles, geo::TExportFormat::Gpkg,
                            geo::TExportFormat::Kmz, geo::TExportFormat::Vrt})
            for (bool whole : {true, false}) {
                ChooseFormat(*dialog, format);
                dialog->chkWholeImage->setChecked(whole);
                const QString text = dialog->lbEstimate->text();
                QVERIFY2(text.startsWith("Maps: 2 of 2 can be placed; about "), qPrintable(text));
                QCOMPARE(text.contains("zoom"), geo::WritesOneFile(format));
            }
    }

    void cancelStopsTheExportAndKeepsTheDialogOpen_data() {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Cancel button") << false;
        QTest::newRow("Escape key") << true;
    }
    void cancelStopsTheExportAndKeepsTheDialogOpen() {
        QFETCH(bool, escape);
        // Enough maps that the export is still placing them when the stop comes.
        CopyMaps({"mer", "ace", "lcc-2", "testSAS"}, 12);
        TExportDialog* dialog = OpenDialog(48);
        QVERIFY(dialog);
        ChooseFormat(*dialog, geo::TExportFormat::Kmz);
        dialog->edDestination->setText(QString::fromStdString(dir_->file("out")));
        QTest::mouseClick(dialog->btnExport, Qt::LeftButton);
        if (escape)
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            QTest::mouseClick(dialog->btnCancel, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->Running(), ExportTimeoutMs);
        QVERIFY(dialog->isVisible());
        QVERIFY2(dialog->meLog->toPlainText().endsWith("Export cancelled"),
                 qPrintable(dialog->meLog->toPlainText()));
        QVERIFY(!std::filesystem::exists(dir_->file("out")) || std::filesystem::is_empty(dir_->file("out")));
        QVERIFY(dialog->btnExport->isEnabled());
    }
};

QTEST_MAIN(ExportDialogTest)
#include "ExportDialog_test.moc"
