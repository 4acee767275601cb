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

#include <QTimer>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>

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
    /// copies folders of the fixture's map files (no images: their footprints need none), a long list.
    std::string ManyMaps(int copies) const {
        std::string root = dir_->file("many");
        for (int c = 0; c < copies; ++c) {
            const std::filesystem::path to = root + "/" + std::to_string(c);
            std::filesystem::create_directories(to);
            for (const auto& e : std::filesystem::directory_iterator(dir_->file("maps")))
                if (e.path().extension() == ".map")
                    std::filesystem::copy_file(e.path(), to / e.path().filename());
        }
        return root;
    }
    /// Every footprint the dock holds is of a row of the list, and every row has one.
    void VerifyFootprintsAreOfTheList() {
        const auto& footprints = coverage_->Footprints();
        QCOMPARE(footprints.Rows.size(), form_->Rows.size());
        std::set<const TMapRow*> rows;
        for (const auto& r : form_->Rows)
            rows.insert(r.get());
        QCOMPARE(std::set<const TMapRow*>(footprints.Rows.begin(), footprints.Rows.end()), rows);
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
        std::filesystem::copy_file(VELMORA_FIXTURES_DIR "/maps/hand-made/bad-point.map",
                                   dir_->file("maps/bad-point.map"));
        form_->OpenDirectory(dir_->file("maps"), false);
        QTRY_VERIFY(RowOfFile("bad-point.map") >= 0);
        coverage_->Footprints(); // waits for the worker
        QStringList texts;
        for (int i = 0; i < coverage_->UnplacedList()->count(); ++i)
            texts << coverage_->UnplacedList()->item(i)->text();
        QVERIFY2(texts.join('\n').contains("bad-point.map: calibration points disagree by 161 pixels"),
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
        QCOMPARE(marked, (std::vector<std::string>{"World.map", "latlon-wgs84.map", "mer.map"}));
    }

    void placeFieldSelectsTheCoveringMapsLargestScaleFirst() {
        struct {
            const char* Text;
            std::vector<std::string> Files;
            const char* Answer;
        } cases[] = {
            {"69d30W, 7 18N", {"mer.map", "latlon-wgs84.map", "World.map"}, "Maps covering it: 3"},
            {"-117.47 33.76",
             {"utm11-nad27.map", "ace.map", "latlon-wgs84.map", "World.map"},
             "Maps covering it: 4"},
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
        // A click where mer.map was finds only the maps of the whole world, and picks the smaller of them
        // (World.map stops short of the poles).
        coverage_->Canvas()->ShowBox({-70, 7, -69, 8});
        QTest::mouseClick(coverage_->Canvas(), Qt::LeftButton, {}, OnScreen(-69.5, 7.3));
        QCOMPARE(SelectedFiles(), std::vector<std::string>{"World.map"});
    }

    void longListStaysUsableWhileItsFootprintsAreComputed() {
        // Hidden while the list loads, the dock computes when it is shown: on a worker, so the event loop
        // goes on, and the list can be sorted and selected meanwhile.
        coverage_->hide();
        form_->OpenDirectory(ManyMaps(600), true);
        QTRY_VERIFY(form_->Rows.size() > 5000);
        QSignalSpy ready(coverage_, &TCoverageDock::FootprintsReady);
        coverage_->show();
        QVERIFY(coverage_->Computing());
        QVERIFY(coverage_->Progress()->isVisibleTo(coverage_));
        QVERIFY2(coverage_->Progress()->text().startsWith("computing footprints… "),
                 qPrintable(coverage_->Progress()->text()));
        QVERIFY(coverage_->Progress()->text().endsWith(QString(" of %1").arg(form_->Rows.size())));

        int turns = 0;
        QTimer turn;
        connect(&turn, &QTimer::timeout, [&] { turns += coverage_->Computing() ? 1 : 0; });
        turn.start(0);
        form_->Model->SortRowsByText(mapfiles::colMapFile, false);
        const int row = RowOfFile("mer.map");
        form_->lvMaps->selectionModel()->select(
            form_->Model->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QVERIFY(ready.wait(60000));
        turn.stop();
        QVERIFY2(turns > 0, "the event loop did not run while the footprints were computed");
        QVERIFY(!coverage_->Computing());
        QVERIFY(!coverage_->Progress()->isVisibleTo(coverage_));
        VerifyFootprintsAreOfTheList();

        // The sort and the selection made meanwhile hold for the footprints: the selected row's map is the
        // one highlighted.
        const auto& footprints = coverage_->Footprints();
        for (uint32_t id = 0; id < footprints.Rows.size(); ++id)
            QCOMPARE(coverage_->StateOf(id) == geoview::TFootprintState::Selected,
                     footprints.Rows[id] == form_->Rows[static_cast<size_t>(row)].get());
    }

    void reloadOrCloseWhileComputingCancelsTheWorker() {
        const std::string many = ManyMaps(600);
        coverage_->hide();
        form_->OpenDirectory(many, true);
        QTRY_VERIFY(form_->Rows.size() > 5000);
        QSignalSpy ready(coverage_, &TCoverageDock::FootprintsReady);
        coverage_->show();
        QVERIFY(coverage_->Computing());

        // A smaller list while the worker runs: its footprints, not the ones of the list that went.
        std::filesystem::remove_all(many + "/1");
        form_->OpenDirectory(dir_->file("maps"), false);
        QTRY_VERIFY(form_->Rows.size() < 20);
        QVERIFY(ready.wait(60000));
        QCOMPARE(ready.count(), 1);
        VerifyFootprintsAreOfTheList();

        // And the window closed while it runs: the worker ends with it.
        form_->OpenDirectory(many, true);
        QTRY_VERIFY(coverage_->Computing());
        form_.reset();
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

    void previewShowsTheViewersOwnImageFormats() {
        // World.map names World.ozf2 (499 x 250 pixels, as gdalinfo reads it); a copy of it names World.ozf3
        // (2108 x 2048).
        const std::string images = VELMORA_FIXTURES_DIR "/images/imageio-ozf/";
        std::filesystem::copy_file(images + "World.ozf2", dir_->file("maps/World.ozf2"));
        std::filesystem::copy_file(images + "World.ozf3", dir_->file("maps/World.ozf3"));
        {
            std::ifstream in(dir_->file("maps/World.map"), std::ios::binary);
            std::string bytes((std::istreambuf_iterator<char>(in)), {});
            bytes.replace(bytes.find("World.ozf2"), 10, "World.ozf3");
            std::ofstream(dir_->file("maps/World3.map"), std::ios::binary) << bytes;
        }
        form_->OpenDirectory(dir_->file("maps"), false);
        QTRY_VERIFY(RowOfFile("World3.map") >= 0);
        const std::pair<const char*, double> maps[] = {{"World.map", 499.0 / 250},
                                                       {"World3.map", 2108.0 / 2048}};
        for (const auto& [file, proportions] : maps) {
            QSignalSpy ended(preview_, &TPreviewDock::LoadEnded);
            form_->lvMaps->selectionModel()->select(form_->Model->index(RowOfFile(file), 0),
                                                    QItemSelectionModel::ClearAndSelect |
                                                        QItemSelectionModel::Rows);
            QTRY_VERIFY(!preview_->Loading());
            const QImage shown = preview_->Pane()->Image();
            QVERIFY2(!shown.isNull(), qPrintable(QString(file) + ": " + preview_->Pane()->Text()));
            QVERIFY2(std::abs(static_cast<double>(shown.width()) / shown.height() - proportions) < 0.01,
                     qPrintable(QString("%1 x %2").arg(shown.width()).arg(shown.height())));
        }
    }

    void cp1251NamesShowAsTheListShowsThem() {
        // Names in the collections' own code page: the dock's texts decode them as the list does.
        const std::string karta = "\xCA\xE0\xF0\xF2\xE0"; // "Карта" in code page 1251
        const QString kartaText = QString::fromUtf8("Карта");
        std::filesystem::copy_file(VELMORA_FIXTURES_DIR "/maps/hand-made/bad-point.map",
                                   dir_->file("maps/" + karta + ".map"));
        {
            // A map whose image is there under a CP1251 name but is not an image.
            std::ifstream in(dir_->file("maps/ace.map"), std::ios::binary);
            std::string bytes((std::istreambuf_iterator<char>(in)), {});
            const size_t line3 = bytes.find('\n', bytes.find('\n') + 1) + 1;
            bytes.replace(line3, bytes.find_first_of("\r\n", line3) - line3, karta + ".jpg");
            std::ofstream(dir_->file("maps/ace.map"), std::ios::binary) << bytes;
            std::ofstream(dir_->file("maps/" + karta + ".jpg"), std::ios::binary) << "not an image";
        }
        form_->OpenDirectory(dir_->file("maps"), false);
        QTRY_VERIFY(RowOfFile(karta + ".map") >= 0);
        coverage_->Footprints(); // waits for the worker

        QStringList unplaced;
        for (int i = 0; i < coverage_->UnplacedList()->count(); ++i)
            unplaced << coverage_->UnplacedList()->item(i)->text();
        QVERIFY2(unplaced.join('\n').contains(kartaText + ".map: calibration points disagree by 161 pixels"),
                 qPrintable(unplaced.join('\n')));

        QSignalSpy ended(preview_, &TPreviewDock::LoadEnded);
        form_->lvMaps->selectionModel()->select(form_->Model->index(RowOfFile("ace.map"), 0),
                                                QItemSelectionModel::ClearAndSelect |
                                                    QItemSelectionModel::Rows);
        QVERIFY2(preview_->Pane()->Text().endsWith("/" + kartaText + ".jpg..."),
                 qPrintable(preview_->Pane()->Text()));
        QVERIFY(ended.wait(20000));
        QVERIFY2(preview_->Pane()->Text().startsWith("The image cannot be read: "),
                 qPrintable(preview_->Pane()->Text()));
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
