// The coverage map and the preview as the main window has them, on a copy of real map files: the map and the
// list stay in step through clicks, rectangles, the place field, sorts and reloads; the preview shows the
// selected map's image and only that one.

#include "ScriptedHost.h"
#include "gui/catalogue/MainWindow.h"
#include "gui/geo/CoverageDock.h"
#include "gui/geo/GeoDocks.h"
#include "gui/geo/PreviewDock.h"
#include "support/TempDir.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>

#include <filesystem>
#include <memory>

using namespace velmora;
using geoview::TCoverageDock;
using geoview::TPreviewDock;
using testsupport::TempDir;

namespace {

std::string FileOf(const TMapRow& row) {
    return std::filesystem::path(row.Data.MapFileName).filename().string();
}

} // namespace

class CoverageDocksTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempDir> dir_;
    std::unique_ptr<TMainForm> form_;
    TCoverageDock* coverage_ = nullptr;
    TPreviewDock* preview_ = nullptr;

    std::vector<std::string> SelectedFiles() const {
        std::vector<std::string> files;
        for (const QModelIndex& i : form_->lvMaps->selectionModel()->selectedRows())
            files.push_back(FileOf(*form_->Rows[static_cast<size_t>(i.row())]));
        return files;
    }
    int RowOfFile(const std::string& file) const {
        for (size_t i = 0; i < form_->Rows.size(); ++i)
            if (FileOf(*form_->Rows[i]) == file)
                return static_cast<int>(i);
        return -1;
    }
    QPoint OnScreen(double lon, double lat) const {
        return coverage_->Canvas()->View().ToScreen(lon, lat).toPoint();
    }

private slots:
    void init() {
        dir_ = std::make_unique<TempDir>();
        dir_->copyIn(VELMORA_FIXTURES_DIR "/maps/gt-ozi", "maps");
        std::filesystem::remove(dir_->file("maps/Demo1.map")); // no image size: the load would stop at it
        form_ = std::make_unique<TMainForm>();
        testsupport::Script(*form_);
        form_->resize(1400, 900);
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        coverage_ = form_->findChild<TCoverageDock*>("dkCoverage");
        preview_ = form_->findChild<TPreviewDock*>("dkPreview");
        QVERIFY(coverage_ && preview_);
        QVERIFY(coverage_->isHidden() && preview_->isHidden()); // until the user asks for them
        form_->MenuItem("mnuCoverageMap")->trigger();
        form_->MenuItem("mnuMapPreview")->trigger();
        QVERIFY(coverage_->isVisible() && preview_->isVisible());
        form_->OpenDirectory(dir_->file("maps"), false);
        QTRY_VERIFY(!coverage_->Footprints().Rows.empty());
    }
    void cleanup() {
        form_.reset();
        dir_.reset();
    }

    void unplacedMapsAreListedWithTheirReason() {
        QStringList texts;
        for (int i = 0; i < coverage_->UnplacedList()->count(); ++i)
            texts << coverage_->UnplacedList()->item(i)->text();
        QVERIFY2(texts.join('\n').contains("vandg.map: unsupported projection"),
                 qPrintable(texts.join('\n')));
        QVERIFY(coverage_->UnplacedList()->isVisibleTo(coverage_));
    }

    void clickSelectsTheSmallestMapUnderItEvenAfterASort() {
        // A sort moves the rows under the footprints: the click must still find the row of its map.
        for (bool sorted : {false, true}) {
            if (sorted)
                form_->Model->SortRowsByText(mapfiles::colMapFile, false);
            coverage_->Canvas()->ShowBox({-118, 33, -117, 34.5});
            QTest::mouseClick(coverage_->Canvas(), Qt::LeftButton, {}, OnScreen(-117.47, 33.76));
            QCOMPARE(SelectedFiles(), std::vector<std::string>{"utm11-nad27.map"});
            QCOMPARE(form_->lvMaps->currentIndex().row(), RowOfFile("utm11-nad27.map"));
        }
    }

    void selectionInTheListHighlightsItsFootprint() {
        const int row = RowOfFile("mer.map");
        form_->lvMaps->selectionModel()->select(
            form_->Model->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        const auto& footprints = coverage_->Footprints();
        for (uint32_t id = 0; id < footprints.Rows.size(); ++id) {
            const bool selected = coverage_->StateOf(id) == geoview::TFootprintState::Selected;
            QCOMPARE(selected, FileOf(*footprints.Rows[id]) == "mer.map");
        }
        // Out of sight before, it is brought into the view.
        QVERIFY(coverage_->Canvas()->View().Visible().Meets(
            footprints.Index.Box(static_cast<size_t>(std::find(footprints.Rows.begin(), footprints.Rows.end(),
                                                               form_->Rows[static_cast<size_t>(row)].get()) -
                                                     footprints.Rows.begin()))));
    }

    void rectangleMarksTheMapsItTouchesAndNoOthers() {
        for (auto& row : form_->Rows)
            row->Checked = false;
        form_->Model->MarksChanged();
        coverage_->Canvas()->ShowBox({-70, 7, -69, 8});
        // Around the Mercator map's south-east corner, with Shift.
        QTest::mousePress(coverage_->Canvas(), Qt::LeftButton, Qt::ShiftModifier, OnScreen(-69.5, 7.0));
        QTest::mouseMove(coverage_->Canvas(), OnScreen(-69.3, 7.3));
        QTest::mouseRelease(coverage_->Canvas(), Qt::LeftButton, Qt::ShiftModifier, OnScreen(-69.3, 7.3));
        std::vector<std::string> marked;
        for (auto& row : form_->Rows)
            if (row->Checked)
                marked.push_back(FileOf(*row));
        std::sort(marked.begin(), marked.end());
        QCOMPARE(marked, (std::vector<std::string>{"latlon-wgs84.map", "mer.map"}));
    }

    void placeFieldSelectsTheCoveringMapsLargestScaleFirst() {
        struct {
            const char* Text;
            std::vector<std::string> Files;
            const char* Answer;
        } cases[] = {
            {"69d30W, 7 18N", {"mer.map", "latlon-wgs84.map"}, "Maps covering it: 2"},
            {"-117.47 33.76", {"utm11-nad27.map", "ace.map", "latlon-wgs84.map"}, "Maps covering it: 3"},
            {"somewhere", {}, "Not a place"},
        };
        for (const auto& c : cases) {
            form_->lvMaps->clearSelection();
            coverage_->PlaceField()->setText(c.Text);
            QTest::keyClick(coverage_->PlaceField(), Qt::Key_Return);
            QCOMPARE(coverage_->PlaceAnswer()->text(), QString(c.Answer));
            auto selected = SelectedFiles();
            std::sort(selected.begin(), selected.end());
            auto expected = c.Files;
            std::sort(expected.begin(), expected.end());
            QCOMPARE(selected, expected);
            if (!c.Files.empty()) // the largest scale is the current row, where the list scrolls
                QCOMPARE(FileOf(*form_->Rows[static_cast<size_t>(form_->lvMaps->currentIndex().row())]),
                         c.Files.front());
        }
    }

    void reloadReplacesTheFootprints() {
        std::filesystem::remove(dir_->file("maps/mer.map"));
        form_->OpenDirectory(dir_->file("maps"), false);
        QTRY_VERIFY(std::none_of(coverage_->Footprints().Rows.begin(), coverage_->Footprints().Rows.end(),
                                 [](const TMapRow* r) { return FileOf(*r) == "mer.map"; }));
        QCOMPARE(coverage_->Footprints().Rows.size(), form_->Rows.size());
        // A click where mer.map was finds only the world map.
        coverage_->Canvas()->ShowBox({-70, 7, -69, 8});
        QTest::mouseClick(coverage_->Canvas(), Qt::LeftButton, {}, OnScreen(-69.5, 7.3));
        QCOMPARE(SelectedFiles(), std::vector<std::string>{"latlon-wgs84.map"});
    }

    void previewShowsTheLastSelectedMapOnly() {
        QSignalSpy ended(preview_, &TPreviewDock::LoadEnded);
        auto select = [&](const std::string& file) {
            form_->lvMaps->selectionModel()->select(form_->Model->index(RowOfFile(file), 0),
                                                    QItemSelectionModel::ClearAndSelect |
                                                        QItemSelectionModel::Rows);
        };
        // Three selections in a row: the first two reads are cancelled or dropped.
        select("latlon-wgs84.map");
        select("ace.map");
        select("utm11-nad27.map");
        QTRY_VERIFY(!preview_->Loading());
        const QImage shown = preview_->Pane()->Image();
        QVERIFY(!shown.isNull());
        const QImage full(dir_->file("maps/utm11-nad27.jpg").c_str());
        QVERIFY(!full.isNull());
        QVERIFY(std::max(shown.width(), shown.height()) <= 1024);
        QVERIFY(std::abs(static_cast<double>(shown.width()) / shown.height() -
                         static_cast<double>(full.width()) / full.height()) < 0.01);

        // Two maps: no image, and a map whose image is not there says so.
        form_->lvMaps->selectionModel()->select(form_->Model->index(RowOfFile("ace.map"), 0),
                                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QVERIFY(preview_->Pane()->Image().isNull());
        QCOMPARE(preview_->Pane()->Text(), QString("Several maps are selected"));
    }

    void exportWritesTheListAndLogsIt() {
        const std::string path = dir_->file("out.geojson");
        geoview::ExportFootprintsTo(*coverage_, path, form_->Host());
        QVERIFY(std::filesystem::exists(path));
        QVERIFY2(
            form_->meRes->toPlainText().contains(QString::fromStdString(
                "Footprints written to " + path + ": " + std::to_string(form_->Rows.size()) + " maps, ")),
            qPrintable(form_->meRes->toPlainText()));
        geoview::ExportFootprintsTo(*coverage_, dir_->file("out.txt"), form_->Host());
        QVERIFY(form_->meRes->toPlainText().contains("Footprints not written: unknown format"));
    }
};

QTEST_MAIN(CoverageDocksTest)
#include "CoverageDocks_test.moc"
