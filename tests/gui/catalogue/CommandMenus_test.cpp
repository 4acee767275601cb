// The List checks and the Process field edits as the user reaches them: through the menu, on the window's
// list, with the answers and the selection going through the window.

#include "gui/catalogue/MainWindow.h"

#include "ScriptedHost.h"
#include "operations/MapBytes.h"
#include "support/TempDir.h"

#include <QAction>
#include <QtTest>

#include <algorithm>
#include <filesystem>
#include <memory>

using namespace testsupport;
using velmora::TMainForm;

class TestCommandMenus : public QObject {
    Q_OBJECT

    std::unique_ptr<TempDir> dir;
    std::unique_ptr<TMainForm> form;
    ScriptedHost* host = nullptr;

    int rowOf(const std::string& mapFile) const {
        for (std::size_t i = 0; i < form->Rows.size(); ++i) {
            if (form->Rows[i]->Data.MapFileName == dir->file("maps/" + mapFile))
                return static_cast<int>(i);
        }
        return -1;
    }
    QString cell(const std::string& mapFile, int column) const {
        return form->Model->data(form->Model->index(rowOf(mapFile), column), Qt::DisplayRole).toString();
    }
    QString lastLog(int back = 0) const {
        QStringList lines = LogLines(*form);
        return lines.value(lines.size() - 1 - back);
    }

private slots:
    // ace and mer find their images next to them; far names its image by a folder of its own.
    void init() {
        dir = std::make_unique<TempDir>();
        std::filesystem::create_directories(dir->file("config"));
        qputenv("VELMORA_CONFIG_DIR", QByteArray::fromStdString(dir->file("config")));
        dir->write("maps/ace.jpg", "jpg");
        dir->write("maps/mer.jpg", "jpg");
        dir->write("img/far.jpg", "jpg");
        WriteMap(*dir, "maps/ace.map", "ace", "ace.jpg");
        WriteMap(*dir, "maps/mer.map", "N56/E30", "C:\\maps\\mer.jpg", "gt-ozi/mer.map");
        WriteMap(*dir, "maps/far.map", "far", dir->file("img/far.jpg"));

        TMainForm::TOptions options;
        options.OziApiLibrary = dir->file("none/liboziapi.so");
        form = std::make_unique<TMainForm>(options);
        host = &Script(*form);
        host->Folders = {dir->file("maps")};
        form->MenuItem("mnuChoose")->trigger();
        form->WaitForLoad();
        QCOMPARE(form->Model->rowCount(), 3);
    }
    void cleanup() {
        form.reset();
        dir.reset();
        qunsetenv("VELMORA_CONFIG_DIR");
    }

    void namesCheckSelectsTheFailingRow() {
        form->lvMaps->selectAll();
        form->MenuItem("mnuCheckMapNames")->trigger();
        QCOMPARE(lastLog(), QString("No"));
        std::vector<bool> expected(3, false);
        expected[static_cast<std::size_t>(rowOf("mer.map"))] = true;
        QCOMPARE(form->lvMaps->SelectedRows(), expected);

        form->MenuItem("mnuMarkAll")->trigger();
        form->Model->setData(form->Model->index(rowOf("mer.map"), 0), Qt::Unchecked, Qt::CheckStateRole);
        form->MenuItem("mnuCheckMapNames")->trigger();
        QCOMPARE(lastLog(), QString("Yes"));
        QCOMPARE(form->lvMaps->SelectedRows(), std::vector<bool>(3, false));
    }

    void unsafeRemovalAsksThroughTheWindow() {
        const std::string before = ReadBytes(dir->file("maps/far.map"));
        const int logSize = static_cast<int>(LogLines(*form).size());
        host->Answers = {false};
        form->MenuItem("mnuRemovePathInsecure")->trigger();
        QCOMPARE(host->Questions, std::vector<std::string>{"Shure? Some maps can become incorrect!"});
        QCOMPARE(static_cast<int>(LogLines(*form).size()), logSize);
        QCOMPARE(ReadBytes(dir->file("maps/far.map")), before);

        host->Answers = {true};
        form->MenuItem("mnuRemovePathInsecure")->trigger();
        QCOMPARE(lastLog(), QString("Maps proceeded: 3"));
        QCOMPARE(cell("far.map", 4), QString()); // the row was read again: no image path left
        QVERIFY(!form->Rows[static_cast<std::size_t>(rowOf("far.map"))]->Checked);
        QVERIFY(host->Errors.empty());
    }

    void safeRemovalAndBordersRefreshTheList() {
        form->MenuItem("mnuRemoveImagePath")->trigger();
        QCOMPARE(lastLog(), QString("Path to image removed: 2 maps"));
        QCOMPARE(cell("mer.map", 4), QString());
        QCOMPARE(cell("far.map", 4), QString::fromStdString(dir->file("img")));

        form->MenuItem("mnuDefaultBorders")->trigger();
#ifdef VELMORA_HAVE_GEO
        // No map viewer API here: the corners are computed right after, and the rows show the new files.
        QStringList log = LogLines(*form);
        const int borders = static_cast<int>(log.indexOf("Maps proceeded: 3"));
        QVERIFY(borders >= 0);
        QCOMPARE(log.value(borders + 2), QString("Computing map corners without OziExplorer..."));
        QCOMPARE(lastLog(), QString("Maps proceeded: 3"));
        QVERIFY(form->Rows[static_cast<std::size_t>(rowOf("ace.map"))]->Data.HasCorners);
#else
        QCOMPARE(lastLog(1), QString("Maps proceeded: 3"));
#endif
        QCOMPARE(cell("ace.map", 13), QString("yes"));
    }

    void writeFailureReachesTheErrorBox() {
        std::filesystem::remove_all(dir->file("maps"));
        form->MenuItem("mnuIncludeMM")->trigger();
        QCOMPARE(host->Errors.size(), std::size_t(1));
        QVERIFY(!lastLog().startsWith("Maps proceeded"));
    }
};

QTEST_MAIN(TestCommandMenus)
#include "CommandMenus_test.moc"
