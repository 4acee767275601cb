// The copy, name and resave commands as the user reaches them: through the main window's Process menu,
// offscreen, with the dialogs answered by the test.

#include "SubstituteControl.h"
#include "gui/catalogue/MainWindow.h"
#include "gui/catalogue/NameListDialog.h"
#include "gui/catalogue/ScriptedHost.h"
#include "operations/MapBytes.h"
#include "support/TempDir.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <filesystem>
#include <memory>

using namespace testsupport;
using velmora::TMainForm;
namespace fs = std::filesystem;

// Each test gets a new folder with two maps from init(), opens it in a window, waits for the list
// to load and triggers one menu command. It then compares the log, the files on disk and the
// window's rows.
class ProcessMenuTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempDir> dir;
    // Made over the test's folder, so it is declared after dir and released before it.
    std::unique_ptr<OziApiSubstitute> substitute;
    // Paths of the two maps: a.map, named Sheet-001, comes first and b.map, named Sheet-002,
    // second. The list's rows may have them the other way round.
    std::vector<std::string> maps;

    // Called in the test itself, when init() has already set the settings folder in the
    // environment.
    std::unique_ptr<TMainForm> makeForm() {
        TMainForm::TOptions options;
        options.OziApiLibrary = OziApiSubstitute::Library();
        auto form = std::make_unique<TMainForm>(options);
        return form;
    }
    // Lines logged after the window's start lines.
    static QStringList LogAfter(const TMainForm& form, const QString& marker) {
        // Takes what follows the last line equal to marker. If there is no such line, lastIndexOf
        // gives -1 and the whole log is returned, so a comparison then fails showing all of it.
        QStringList lines = LogLines(form);
        return lines.mid(lines.lastIndexOf(marker) + 1);
    }

private slots:
    void init() {
        dir = std::make_unique<TempDir>();
        fs::create_directories(dir->file("config"));
        qputenv("VELMORA_CONFIG_DIR", QByteArray::fromStdString(dir->file("config")));
        substitute = std::make_unique<OziApiSubstitute>(dir->str());
        // Two maps in one folder whose images lie in another folder.
        dir->write("imgs/a.jpg", std::string(5000, 'a'));
        // The images are filler bytes, different in letter and length, so a mix-up of the two
        // files would show when they are compared.
        dir->write("imgs/b.jpg", std::string(300, 'b'));
        maps = {WriteMap(*dir, "maps/a.map", "Sheet-001", dir->file("imgs/a.jpg")),
                WriteMap(*dir, "maps/b.map", "Sheet-002", dir->file("imgs/b.jpg"))};
    }
    // The windows are local to the tests and gone by now, so the folder can be removed.
    void cleanup() {
        substitute.reset();
        dir.reset();
        qunsetenv("VELMORA_CONFIG_DIR");
    }

    void functionalCopyAndStay() {
        auto form = makeForm();
        ScriptedHost& host = Script(*form);
        form->OpenDirectory(dir->file("maps"), false);
        form->WaitForLoad();
        // The answer to the folder question is queued before the command is triggered, as the
        // command asks for it while it runs.
        host.Folders.push_back(dir->file("out"));
        fs::create_directories(dir->file("out"));
        form->MenuItem("mnuCopyAndStay")->trigger();
        QStringList expected; // in list order, which is the folder's own
        for (const auto& row : form->Rows)
            expected << QString::fromStdString(dir->file("out/" + row->Texts[mapfiles::colMapFile]) +
                                               " - ok");
        expected << "Maps proceeded: 2"
                 << "Files rewriten: 0";
        QCOMPARE(LogAfter(*form, "Directories with maps: 1"), expected);
        // The copy has the source's lines, with CRLF line ends whatever the source had.
        QCOMPARE(ReadBytes(dir->file("out/a.map")), CrLfText(TextLines(ReadBytes(maps[0]))));
        // After the copy the window's current folder is the target, not the folder the maps came
        // from.
        QCOMPARE(form->CurrentDir, dir->file("out"));
        QVERIFY(host.Errors.empty());
    }

    void copyImagesWithoutTheEngine() {
        auto form = makeForm();
        ScriptedHost& host = Script(*form);
        form->OpenDirectory(dir->file("maps"), false);
        form->WaitForLoad();
        // Read before the command, which rewrites this file in place.
        auto before = ReadBytes(maps[0]);
        host.Answers = {true};
        form->MenuItem("mnuCopyImages")->trigger();
        // One question for the batch names the images outside the list's folder.
        QCOMPARE(host.Questions.size(), std::size_t(1));
        QVERIFY(host.Questions[0].find(dir->file("imgs/a.jpg")) != std::string::npos);
        QVERIFY(host.Questions[0].find(dir->file("imgs/b.jpg")) != std::string::npos);
        QStringList expected{"Copying 2 files..."}; // then the maps in list order, which is the folder's own
        for (const auto& row : form->Rows)
            expected << QString::fromStdString(row->Data.MapFileName + " - image path removed");
        expected << "2 files copied.";
        // The last four log lines are the start line, one line for each of the two maps and the
        // closing count.
        QCOMPARE(LogLines(*form).mid(LogLines(*form).size() - 4), expected);
        QCOMPARE(ReadBytes(dir->file("maps/a.jpg")), ReadBytes(dir->file("imgs/a.jpg")));
        QCOMPARE(ReadBytes(dir->file("maps/b.jpg")), ReadBytes(dir->file("imgs/b.jpg")));
        // Only the image line changes, from the full path to the bare a.jpg, now that the image
        // lies beside its map.
        QCOMPARE(ReadBytes(maps[0]), CrLfText(TextLines(ReplaceLines(before, {{2, "a.jpg"}}))));
        // The rows were read again: the images are next to their maps now.
        QCOMPARE(form->Model->data(form->Model->index(0, mapfiles::colImageNear), Qt::DisplayRole).toString(),
                 QStringLiteral("yes"));
    }

    void changeMapNameThroughTheNameList() {
        auto form = makeForm();
        Script(*form);
        form->OpenDirectory(dir->file("maps"), false);
        form->WaitForLoad();
        // Queued before the trigger, which does not return while the name list is open.
        QTimer::singleShot(0, [] {
            auto* list = qobject_cast<velmora::TCustomListForm*>(QApplication::activeModalWidget());
            QVERIFY(list);
            list->btnNames->click();
            // Sheet-001 and Sheet-002 are equally long, so generating has enabled the button.
            // Removing the common Sheet-00 leaves 1 and 2, and the prefix makes them N-1 and N-2.
            QVERIFY(list->btnRemIdent->isEnabled());
            list->btnRemIdent->click();
            QTest::keyClicks(list->edUserString, QStringLiteral("N-"));
            list->btnPrepend->click();
            list->btnOk->click();
        });
        form->MenuItem("mnuChangeName")->trigger();
        QCOMPARE(LogLines(*form).last(), QStringLiteral("Maps proceeded: 2"));
        // Index 1 is the second line of the map file, the one with the map's name.
        QCOMPARE(TextLines(ReadBytes(maps[0]))[1], std::string("N-1"));
        QCOMPARE(TextLines(ReadBytes(maps[1]))[1], std::string("N-2"));
        // The rows are in the folder's own order, so the row of b.map is looked up; with two rows
        // it is 1 if it is not 0.
        const int b = form->Rows[0]->Data.MapFileName == maps[1] ? 0 : 1;
        QCOMPARE(form->Model->data(form->Model->index(b, mapfiles::colMapName), Qt::DisplayRole).toString(),
                 QStringLiteral("N-2"));
    }

    void resaveWaitsForTheViewerThroughTheWindowTimers() {
        // While find is 1 the window takes the viewer as not running; setting it to 0 later lets
        // the command go on.
        substitute->Set("find", "1");
        auto form = makeForm();
        Script(*form);
        form->OpenDirectory(dir->file("maps"), false);
        form->WaitForLoad();
        // Ten milliseconds for both timers, set before the command starts them, keep the test from
        // really waiting the ten seconds that the log announces.
        form->tmrWait->setInterval(10);
        form->tmrPause->setInterval(10);
        form->MenuItem("mnuResaveInOzi")->trigger();
        // Compared at once, before the event loop has run a timer. The later checks retry, which
        // lets the timers fire.
        QCOMPARE(LogLines(*form).last(),
                 QStringLiteral("OziExplorer is not running, start it, please. Waiting..."));
        QTRY_COMPARE(LogLines(*form).last(), QStringLiteral("Waiting..."));
        substitute->Set("find", "0");
        QTRY_VERIFY(LogLines(*form).contains("OziExplorer is running, will wait 10 seconds and use it..."));
        QTRY_COMPARE(LogLines(*form).last(), QStringLiteral("Maps proceeded: 2"));
        // Both timers must have stopped by the end, or the window would go on polling after its
        // work is done.
        QVERIFY(!form->tmrWait->isActive());
        QVERIFY(!form->tmrPause->isActive());
        QVERIFY(LogLines(*form).contains("Starting with OziExplorer..."));
    }
};

QTEST_MAIN(ProcessMenuTest)
#include "ProcessMenu_test.moc"
