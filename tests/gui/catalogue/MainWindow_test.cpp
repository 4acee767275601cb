// The main window: start-up and close, the menu, the Directory, Mark and List commands, and an error
// that ends a command.

#include "gui/catalogue/MainWindow.h"
#include "gui/catalogue/ProgramSettings.h"
#include "platform/FolderHandle.h"
#include "platform/FolderLock.h"
#include "platform/IniFile.h"

#include "ScriptedHost.h"
#include "WindowFixture.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QProgressDialog>
#include <QScrollArea>
#include <QSplitter>
#include <QTimer>
#include <QtTest>

#include <filesystem>
#include <memory>
#include <thread>

using namespace testsupport;
using velmora::TMainForm;

namespace {

QStringList Lines(std::initializer_list<const char*> lines) {
    QStringList list;
    for (const char* l : lines)
        list << QString::fromUtf8(l);
    return list;
}

/// A menu item's caption as written, without the mnemonic's marker.
QString Caption(const QAction* a) {
    return QString(a->text()).remove(QLatin1Char('&'));
}

QStringList MenuLayout(const QMenu* menu) {
    QStringList items;
    for (QAction* a : menu->actions())
        items << (a->isSeparator() ? QStringLiteral("-") : a->objectName() + "|" + Caption(a));
    return items;
}

} // namespace

class TestMainForm : public QObject, public WindowFixture {
    Q_OBJECT

private slots:
    void init() { SetUp(); }
    void cleanup() { TearDown(); }

    void probeOfTheMapViewer_data() {
        QTest::addColumn<bool>("library");
        QTest::addColumn<QString>("api");
        QTest::addColumn<QString>("find");
        QTest::addColumn<QString>("oziVersionResult");
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<QStringList>("calls");

        const char* absent = "Ozi API is not installed, some functions will be disabled.";
        QTest::newRow("no library") << false << "1"
                                    << "0"
                                    << "1" << Lines({absent}) << QStringList();
        QTest::newRow("API answers 0") << true << "0"
                                       << "0"
                                       << "1" << Lines({absent}) << Lines({"oziGetApiVersion 512"});
        QTest::newRow("viewer not running")
            << true << "1"
            << "1"
            << "1" << Lines({"OziExplorer API installed, version is 1.08", "OziExplorer is not running."})
            << Lines({"oziGetApiVersion 512", "oziFindOzi"});
        QTest::newRow("viewer running")
            << true << "1"
            << "0"
            << "1"
            << Lines({"OziExplorer API installed, version is 1.08", "OziExplorer is running.",
                      "OziExplorer version is 3.95.5",
                      "Please clear all map objects and close the current map before using OziExplorer API"})
            << Lines({"oziGetApiVersion 512", "oziFindOzi", "oziGetOziVersion 512"});
        QTest::newRow("viewer version fails")
            << true << "1"
            << "0"
            << "0" << Lines({"OziExplorer API installed, version is 1.08", "OziExplorer is running."})
            << Lines({"oziGetApiVersion 512", "oziFindOzi", "oziGetOziVersion 512"});
    }

    void probeOfTheMapViewer() {
        QFETCH(bool, library);
        QFETCH(QString, api);
        QFETCH(QString, find);
        QFETCH(QString, oziVersionResult);
        QFETCH(QStringList, log);
        QFETCH(QStringList, calls);
        substitute->Set("api", api.toStdString());
        substitute->Set("api_version", "1.08");
        substitute->Set("find", find.toStdString());
        substitute->Set("ozi_version_result", oziVersionResult.toStdString());
        substitute->Set("ozi_version", "3.95.5");

        auto form = makeForm(library);
        QStringList lines = LogLines(*form);
        // A library that does not answer: a second line says what that takes away.
        if (library && api != "1") {
            QVERIFY2(
                lines.size() == 2 &&
                    lines.last().startsWith("Not available without it: \"Resave map files in OziExplorer\""),
                qPrintable(lines.join('\n')));
            lines.removeLast();
        }
        QCOMPARE(lines, log);
        QCOMPARE(form->OziApiInstalled(), api == "1" && library);
#ifdef VELMORA_HAVE_GEO
        // Without the API library the resave command computes the corners itself; a library that does not
        // answer leaves it disabled, as before.
        // (Enabled or not, it waits for a marked map; only the probe's refusal explains itself.)
        QCOMPARE(form->MenuItem("mnuResaveInOzi")->toolTip().contains("OziExplorer API library"),
                 !(form->OziApiInstalled() || !library));
#else
        // The resave command needs the API.
        QCOMPARE(form->MenuItem("mnuResaveInOzi")->isEnabled(), form->OziApiInstalled());
#endif

        form->close();
        QStringList recorded;
        for (auto& c : substitute->Calls())
            recorded << QString::fromStdString(c);
        if (library)
            calls << "oziCloseApi";
        QCOMPARE(recorded, calls);
    }

    void programSettings_data() {
        QTest::addColumn<QByteArray>("file"); // vlm.ini before the start; empty: none
        QTest::addColumn<int>("timeout");
        QTest::addColumn<int>("wait");
        QTest::addColumn<bool>("useTolva");
        QTest::addColumn<int>("maxFitPixels");

        QTest::newRow("no file") << QByteArray() << 2000 << 10000 << false << 30;
        QTest::newRow("all set")
            << QByteArray("[main]\r\nvlOziCommandTimeout=500\r\nvlWaitForOzi=2500\r\nvlUseTolva="
                          "1\r\nvlMaxFitPixels=12\r\n")
            << 500 << 2500 << true << 12;
        QTest::newRow("case-blind names, any non-zero is true")
            << QByteArray("[MAIN]\nvlwaitforozi=3000\nVLUSETOLVA=7\nVLMAXFITPIXELS=8\n") << 2000 << 3000
            << true << 8;
        QTest::newRow("not integers, no pixel")
            << QByteArray("[main]\nvlOziCommandTimeout=2s\nvlWaitForOzi=\nvlUseTolva=yes\nvlMaxFitPixels=0\n")
            << 2000 << 10000 << false << 30;
    }

    void programSettings() {
        QFETCH(QByteArray, file);
        QFETCH(int, timeout);
        QFETCH(int, wait);
        QFETCH(bool, useTolva);
        QFETCH(int, maxFitPixels);
        if (!file.isEmpty())
            dir->write("config/vlm.ini", file.toStdString());

        auto form = makeForm();
        QCOMPARE(form->Settings.vlOziCommandTimeout, timeout);
        QCOMPARE(form->Settings.vlWaitForOzi, wait);
        QCOMPARE(form->Settings.vlUseTolva, useTolva);
        QCOMPARE(form->Settings.vlMaxFitPixels, maxFitPixels);
        QCOMPARE(form->tmrPause->interval(), wait);
        QCOMPARE(form->tmrWait->interval(), 2000);
        QVERIFY(!form->tmrWait->isActive() && !form->tmrPause->isActive());
        QVERIFY(!form->TaskPanelsShown());

        // About names the engine only when it is in use.
        auto& host = Script(*form);
        Q_UNUSED(host);
        const int before = LogLines(*form).size();
        form->MenuItem("mnuAbout")->trigger();
        QCOMPARE(LogLines(*form).mid(before).contains("Tolva module version 0.0.1.3"), useTolva);

        // The values are written back unchanged at close, whatever the file held.
        std::filesystem::remove(settingsFile());
        form->MenuItem("mnuExit")->trigger();
        QVERIFY(!form->isVisible());
        platform::IniFile written(settingsFile());
        QCOMPARE(written.ReadString("main", "vlOziCommandTimeout", ""), std::to_string(timeout));
        QCOMPARE(written.ReadString("main", "vlWaitForOzi", ""), std::to_string(wait));
        QCOMPARE(written.ReadString("main", "vlUseTolva", ""), std::string(useTolva ? "1" : "0"));
        QCOMPARE(written.ReadString("main", "vlMaxFitPixels", ""), std::to_string(maxFitPixels));
    }

    void menuCaptionsSeparatorsAndKeys() {
        auto form = makeForm();
        QMenuBar* bar = form->menuBar();
        QCOMPARE(bar->objectName(), QString("mnuMain"));
        QStringList top;
        for (QAction* a : bar->actions())
            top << a->objectName() + "|" + Caption(a);
#ifdef VELMORA_HAVE_GEO
        // The geography's menu stands apart from the others, before Help.
        QCOMPARE(top, Lines({"mnuDir|Directory", "mnuEdit|Edit", "mnuMark|Mark", "mnuList|List",
                             "mnuProcess|Process", "mnuGeo|Geography", "mnuHelp|Help"}));
#else
        QCOMPARE(top, Lines({"mnuDir|Directory", "mnuEdit|Edit", "mnuMark|Mark", "mnuList|List",
                             "mnuProcess|Process", "mnuHelp|Help"}));
#endif

        auto menu = [&](const char* name) { return form->findChild<QMenu*>(name); };
        QCOMPARE(
            MenuLayout(menu("mnuDir")),
            Lines({"mnuChoose|Choose single", "mnuAppend|Append single", "mnuChooseRec|Choose with subdirs",
                   "mnuRecent|Recent", "-", "mnuCloseDir|Close folder", "-", "mnuExit|Exit program"}));
        QCOMPARE(MenuLayout(menu("mnuEdit")),
                 Lines({"mnuUndo|Undo", "-", "mnuFind|Find", "mnuSelectAll|Select all", "-",
                        "mnuPreferences|Preferences"}));
        // The first line says, while a filter is in use, that the commands act on the maps shown.
        QCOMPARE(MenuLayout(menu("mnuMark")),
                 Lines({"-", "mnuMarkAll|All", "mnuMarkNone|None", "mnuMarkInvert|Invert", "-",
                        "mnuMarkSel|Selected", "mnuMarkSelectedOnly|Selected only", "-",
                        "mnuMarkCorrect|All correct maps", "mnuMDisID|Map path = image path"}));
        QCOMPARE(MenuLayout(menu("mnuList")),
                 Lines({"mnuRemoveFromList|Remove marked from list", "mnuShowDirs|Show directories in use",
                        "mnuRescanDirs|Rescan directories in use", "-",
                        "mnuCheckUnique|Check if map file names are unique", "-",
                        "mnuCheckMapNames|Check if map names applicable for file names",
                        "mnuCheckMapNamesAndMapPathsAreUnique|Check if map path + map name are unique",
                        "mnuCheckMapNamesAndImagePathsAreUnique|Check if image path + map name are unique",
                        "-", "mnuCalcImagesSize|Calculate map image files size"}));
        QCOMPARE(MenuLayout(menu("mnuProcess")),
                 Lines({"mnuCopy|Create functional copy of map files ",
                        "mnuCreateFlatCopy|Create functional flat copy of map files ",
                        "-",
                        "mnuJustCopy|Copy map files (no changes)",
                        "mnuCopyToImages|Copy map files to the folder of their images",
                        "mnuCopyImages|Copy images to the folder of their map files",
                        "-",
                        "mnuResaveInOzi|Resave map files in OziExplorer",
                        "-",
                        "mnuRemoveExt|Remove extention from map name",
                        "mnuChangeName|Change map name",
                        "-",
                        "mnuRemoveImagePath|Remove image path safely",
                        "mnuRemovePathInsecure|Remove image path not safely",
                        "-",
                        "mnuRenamePair|Rename both map and image file",
                        "-",
                        "mnuIncludeMM|Include in moving map",
                        "mnuExcludeMM|Exclude from moving map",
                        "-",
                        "mnuDefaultBorders|Default borders"}));
        for (const char* sub : {"mnuCopy", "mnuCreateFlatCopy", "mnuCopyToImages"}) {
            const QString prefix = sub == QString("mnuCreateFlatCopy") ? "mnuFlatCopy" : sub;
            QCOMPARE(MenuLayout(menu(sub)),
                     QStringList({prefix + "AndGo|and go to them", prefix + "AndStay|and stay here"}));
        }
        QCOMPARE(MenuLayout(menu("mnuRenamePair")), Lines({"mnuRenameWithMapName|Using map name"}));
        QCOMPARE(MenuLayout(menu("mnuHelp")), Lines({"mnuHelpRu|Russian help", "mnuAbout|About"}));

        QCOMPARE(form->MenuItem("mnuMarkSelectedOnly")->shortcut(), QKeySequence("Ctrl+M"));
        QCOMPARE(form->MenuItem("mnuUndo")->shortcut(), QKeySequence("Ctrl+Z"));
        QCOMPARE(form->MenuItem("mnuRemoveFromList")->shortcut(), QKeySequence(Qt::Key_Delete));

        // Every command is usable once maps are marked (the resave one because this window found the API).
        form->OpenDirectory(copyMaps(), false);
        form->WaitForLoad();
        form->MenuItem("mnuMarkAll")->trigger();
        QStringList disabled;
        for (QAction* a : form->findChildren<QAction*>())
            if (!a->isSeparator() && !a->isEnabled() && a->objectName().startsWith("mnu"))
                disabled << a->objectName();
        disabled.sort();
        QCOMPARE(disabled, QStringList());
    }

    void layout() {
        auto form = makeForm();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QCOMPARE(form->windowTitle(), QString("Velmora"));
        QCOMPARE(form->minimumSize(), QSize(390, 240));
        form->resize(100, 100);
        QVERIFY(form->width() >= 390 && form->height() >= 240);

        QCOMPARE(form->lvMaps->parentWidget(), form->pnl1);
        QCOMPARE(form->Splitter1->handleWidth(), 3);
        QCOMPARE(form->Splitter2->handleWidth(), 4);
        QStringList captions;
        QList<int> widths;
        for (int c = 0; c < form->Model->columnCount(); ++c) {
            captions << form->Model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
            widths << form->lvMaps->columnWidth(c);
        }
        QCOMPARE(captions,
                 Lines({"map path", "map file", "map name", "image name", "image path",
                        "image found in \"image path\"", "image is near the map file", "datum", "projection",
                        "include in moving map", "scale", "MMPNUM", "IWH", "default borders"}));
        // The designed widths, wider only where the desktop's font needs more room for a caption.
        const QList<int> designed({150, 150, 150, 150, 150, 150, 150, 110, 130, 150, 80, 60, 80, 130});
        for (int c = 0; c < designed.size(); ++c) {
            QVERIFY(widths[c] >= designed[c]);
            QVERIFY2(widths[c] >= form->lvMaps->horizontalHeader()->sectionSizeHint(c),
                     qPrintable(captions[c]));
            QVERIFY(widths[c] == designed[c] ||
                    widths[c] == form->lvMaps->horizontalHeader()->sectionSizeHint(c));
        }

        QVERIFY(!form->TaskPanelsShown());
        form->resize(903, 658);
        form->ShowTaskPanels();
        QVERIFY(form->TaskPanelsShown());
        QCOMPARE(form->Splitter2->sizes().at(1), 280);
        // Dragging the splitter leaves at least 260 pixels on either side.
        form->Splitter2->setSizes({10, 2000});
        QVERIFY(form->Splitter2->sizes().at(0) >= 260);
        QVERIFY(form->Splitter2->sizes().at(1) >= 260);
        form->HideTaskPanels();
        QVERIFY(!form->TaskPanelsShown());
    }

    void directoryCommands() {
        const std::string maps = copyMaps();
        CopyFile(*dir, Fixture("gt-ozi/ace.map"), "maps/ACE2.MAP");
        CopyFile(*dir, Fixture("gt-ozi/ace.map"), "maps/sub/inner.map");
        auto form = makeForm(false);
        auto& host = Script(*form);
        const QStringList startLog = LogLines(*form);

        // Cancel: no change at all.
        form->MenuItem("mnuChoose")->trigger();
        form->WaitForLoad();
        QCOMPARE(form->Model->rowCount(), 0);
        QVERIFY(form->CurrentDir.empty());
        QCOMPARE(LogLines(*form), startLog);
        QVERIFY(!form->ListChanged);

        host.Folders = {maps};
        form->MenuItem("mnuChoose")->trigger();
        form->WaitForLoad();
        QCOMPARE(form->Model->rowCount(), 4); // ACE2.MAP too, not sub/inner.map
        QCOMPARE(form->CurrentDir, maps);
        QVERIFY(form->ListChanged);
        QCOMPARE(LogLines(*form).mid(startLog.size()),
                 Lines({"", "Maps loaded: 4", "Directories with maps: 1"}));

        host.Folders = {maps};
        form->MenuItem("mnuAppend")->trigger();
        form->WaitForLoad();
        QCOMPARE(form->Model->rowCount(), 4);

        host.Folders = {maps};
        form->MenuItem("mnuChooseRec")->trigger();
        form->WaitForLoad();
        QCOMPARE(form->Model->rowCount(), 4); // inner.map, but not ACE2.MAP
        QCOMPARE(LogLines(*form).mid(LogLines(*form).size() - 2),
                 Lines({"Maps loaded: 4", "Directories with maps: 2"}));
        QVERIFY(form->DirsInUse.Contains(maps + "/sub"));

        form->ListChanged = false;
        form->MenuItem("mnuRescanDirs")->trigger();
        form->WaitForLoad();
        QCOMPARE(form->Model->rowCount(), 5); // both folders without subfolders: ACE2.MAP is back
        QVERIFY(!form->ListChanged);
        QCOMPARE(form->Model->data(form->Model->index(0, 0), Qt::DisplayRole).toString().toStdString(), maps);
    }

    void markAndListCommands() {
        const std::string maps = copyMaps();
        CopyFile(*dir, Fixture("gt-ozi/ace.map"), "other/lost.map"); // its image is not there
        auto form = makeForm(false);
        auto& host = Script(*form);
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get())); // for the Ctrl+M key below
        form->OpenDirectory(maps, false);
        form->WaitForLoad();
        host.Folders = {dir->file("other")};
        form->MenuItem("mnuAppend")->trigger();
        form->WaitForLoad();
        QCOMPARE(form->Model->rowCount(), 4);

        auto marks = [&] {
            QString m;
            for (int r = 0; r < form->Model->rowCount(); ++r)
                m += form->Model->data(form->Model->index(r, 0), Qt::CheckStateRole).toInt() == Qt::Checked
                         ? 'x'
                         : '.';
            return m;
        };
        auto lastLine = [&] { return LogLines(*form).last(); };
        QCOMPARE(marks(), QString("xxx.")); // a read marks the correct maps

        form->MenuItem("mnuMarkNone")->trigger();
        QCOMPARE(marks(), QString("...."));
        QCOMPARE(lastLine(), QString("Maps marked: 0"));

        // The user's selection, through the view.
        auto* selection = form->lvMaps->selectionModel();
        selection->select(form->Model->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        selection->select(form->Model->index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        form->MenuItem("mnuMarkSel")->trigger();
        QCOMPARE(marks(), QString(".x.x"));
        form->MenuItem("mnuMarkInvert")->trigger();
        QCOMPARE(marks(), QString("x.x."));
        QCOMPARE(lastLine(), QString("Maps marked: 2"));
        QTest::keyClick(form.get(), Qt::Key_M, Qt::ControlModifier); // "Selected only"
        QCOMPARE(marks(), QString(".x.x"));
        form->MenuItem("mnuMarkCorrect")->trigger();
        QCOMPARE(marks(), QString("xxx."));
        form->MenuItem("mnuMarkAll")->trigger();
        QCOMPARE(marks(), QString("xxxx"));
        QCOMPARE(lastLine(), QString("Maps marked: 4"));

        // The user's click on a check box.
        QVERIFY(form->Model->setData(form->Model->index(0, 0), Qt::Unchecked, Qt::CheckStateRole));
        QVERIFY(!form->Rows[0]->Checked);

        form->MenuItem("mnuMarkNone")->trigger();
        QVERIFY(!form->MenuItem("mnuRemoveFromList")->isEnabled()); // nothing marked, nothing to remove
        form->Model->setData(form->Model->index(3, 0), Qt::Checked, Qt::CheckStateRole);
        form->ListChanged = false;
        form->MenuItem("mnuRemoveFromList")->trigger();
        QCOMPARE(form->Model->rowCount(), 3);
        QVERIFY(form->ListChanged);
        QCOMPARE(LogLines(*form).mid(LogLines(*form).size() - 4),
                 Lines({"", "Items removed: 1", "Maps loaded: 3", "Directories with maps: 1"}));

        form->MenuItem("mnuShowDirs")->trigger();
        QCOMPARE(LogLines(*form).mid(LogLines(*form).size() - 2),
                 QStringList({"", QString::fromStdString(maps)}));
        QVERIFY(host.Errors.empty());
    }

    void emptyListCommandsWriteNothing() {
        auto form = makeForm(false);
        Script(*form);
        const QStringList startLog = LogLines(*form);
        for (const char* name : {"mnuMarkAll", "mnuMarkNone", "mnuMarkInvert", "mnuMarkSel",
                                 "mnuMarkSelectedOnly", "mnuMarkCorrect", "mnuMDisID", "mnuRemoveFromList"})
            form->MenuItem(name)->trigger();
        QCOMPARE(LogLines(*form), startLog);
        QVERIFY(!form->ListChanged);
    }

    void commandErrorReachesTheErrorBox() {
        const std::string maps = copyMaps();
        auto form = makeForm(false);
        auto& host = Script(*form);
        form->OpenDirectory(maps, false);
        form->WaitForLoad();
        QCOMPARE(form->Model->rowCount(), 3);
        QVERIFY(host.Errors.empty());
        form->MenuItem("mnuMarkAll")->trigger();
        const std::string gone = form->Rows[1]->Data.MapFileName;
        std::filesystem::remove(gone); // an edit cannot save over a file that went away

        form->MenuItem("mnuIncludeMM")->trigger();
        QCOMPARE(int(host.Errors.size()), 1);
        QVERIFY2(host.Errors[0].starts_with(gone + ": "), host.Errors[0].c_str());
        QVERIFY2(!LogLines(*form).contains("Maps proceeded: 3"), "no closing line after an error");
        // The program goes on with what the command had done.
        form->MenuItem("mnuMarkAll")->trigger();
        QCOMPARE(LogLines(*form).last(), QString("Maps marked: %1").arg(form->Model->rowCount()));
    }

    void checksAndEditsAreWired() {
        const std::string maps = copyMaps();
        auto form = makeForm(false);
        auto& host = Script(*form);
        form->OpenDirectory(maps, false);
        form->WaitForLoad();
        QCOMPARE(form->Model->rowCount(), 3);

        form->MenuItem("mnuCheckUnique")->trigger();
        QCOMPARE(LogLines(*form).last(), QString("Yes"));
        form->lvMaps->selectAll();
        form->MenuItem("mnuCheckMapNames")->trigger();
        QCOMPARE(form->lvMaps->SelectedRows(), std::vector<bool>(3, false)); // every name is usable

        // An edit rewrites the files and rereads their rows into the view.
        form->MenuItem("mnuExcludeMM")->trigger();
        QCOMPARE(LogLines(*form).last(), QString("Maps proceeded: 3"));
        for (int r = 0; r < 3; ++r)
            QCOMPARE(form->Model->data(form->Model->index(r, 9), Qt::DisplayRole).toString(), QString("No"));
        QVERIFY(host.Errors.empty());
    }

    // Another run holds the folder: the window shows who, and Cancel gives the edit up with nothing changed.
    void aHeldFolderIsWaitedForUntilCancelled() {
        const std::string maps = copyMaps();
        auto form = makeForm(false);
        auto& host = Script(*form);
        form->OpenDirectory(maps, false);
        form->WaitForLoad();
        form->MenuItem("mnuMarkAll")->trigger();
        const std::string map = form->Rows[0]->Data.MapFileName;
        const std::string before = testsupport::ReadBytes(map);

        platform::Result<platform::TFolder> folder = platform::TFolder::Open(maps);
        QVERIFY(folder.ok());
        platform::TFolderLocks otherRun;
        std::thread holder([&] { QVERIFY(otherRun.Lock(folder.value(), {}).ok()); });
        holder.join(); // flock locks belong to the open folder, not the thread: the lock is held on

        QString shown;
        QTimer::singleShot(300, [&] {
            auto* wait = form->findChild<QProgressDialog*>("FolderWait");
            QVERIFY(wait);
            shown = wait->labelText();
            wait->cancel();
        });
        form->MenuItem("mnuIncludeMM")->trigger();
        QVERIFY2(shown.contains("another run is changing this folder"), qPrintable(shown));
        QVERIFY(!form->findChild<QProgressDialog*>("FolderWait"));
        QCOMPARE(testsupport::ReadBytes(map), before);
        QCOMPARE(int(host.Errors.size()), 1);
        QVERIFY2(LogLines(*form).join("\n").contains(" - held by "), qPrintable(LogLines(*form).join("\n")));
    }
};

QTEST_MAIN(TestMainForm)
#include "MainWindow_test.moc"
