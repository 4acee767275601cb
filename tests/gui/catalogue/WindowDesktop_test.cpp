// The main window as a desktop program: the place, size and divisions it remembers in vlm.ini, keyboard
// access to the menus, Space on the list, the status bar's counts, the title, dropped folders and the
// commands that need the map viewer.

#include "gui/catalogue/EmptyListHint.h"
#include "gui/catalogue/MainWindow.h"
#include "gui/catalogue/StatusCounts.h"
#include "gui/catalogue/ViewerCommands.h"
#include "platform/IniFile.h"

#include "ScriptedHost.h"
#include "WindowFixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QDockWidget>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QtTest>

#include <filesystem>
#include <memory>

using namespace testsupport;
using velmora::TListCounts;
using velmora::TMainForm;

class TestWindowDesktop : public QObject, public WindowFixture {
    Q_OBJECT

    static QList<int> ColumnWidths(const TMainForm& form) {
        QList<int> widths;
        for (int c = 0; c < form.Model->columnCount(); ++c)
            widths << form.lvMaps->columnWidth(c);
        return widths;
    }

private slots:
    void init() { SetUp(); }
    void cleanup() { TearDown(); }

    // Size, place, the log's height, the panel column's width and the list's column widths come back
    // at the next start; the program settings and anything else in the file stay as they were.
    void placeAndDivisionsAreRemembered() {
        dir->write("config/vlm.ini", "; kept\r\n[main]\r\nvlWaitForOzi=2500\r\n\r\n[other]\r\nkey=value\r\n");
        const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
        QList<int> widths;
        {
            auto form = makeForm(false);
            form->show();
            QVERIFY(QTest::qWaitForWindowExposed(form.get()));
            form->resize(700, 450);
            form->move(room.topLeft() + QPoint(30, 20));
            form->Splitter1->setSizes({200, 120});
            form->ShowTaskPanels();
            form->Splitter2->setSizes({200, 300});
            emit form->Splitter2->splitterMoved(200, 1);
            form->lvMaps->setColumnWidth(3, 77);
            form->lvMaps->setColumnWidth(13, 333);
            widths = ColumnWidths(*form);
            form->close();
        }
        platform::IniFile ini(settingsFile());
        QCOMPARE(ini.ReadString("main", "vlWaitForOzi", ""), std::string("2500"));
        QCOMPARE(ini.ReadString("other", "key", ""), std::string("value"));
        QVERIFY(ReadBytes(settingsFile()).starts_with("; kept\r\n[main]\r\nvlWaitForOzi=2500\r\n"));
        QCOMPARE(ini.ReadInteger("window", "Width", 0), 700);

        auto form = makeForm(false);
        QCOMPARE(form->size(), QSize(700, 450));
        QCOMPARE(form->pos(), room.topLeft() + QPoint(30, 20));
        QCOMPARE(ColumnWidths(*form), widths);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QCOMPARE(form->Splitter1->sizes().at(1), 120);
        form->ShowTaskPanels();
        QCOMPARE(form->Splitter2->sizes().at(1), 300);
    }

    // Values that make no sense, or a place off every screen, leave the window whole and on screen.
    void damagedOrForeignPlaceIsNotTaken_data() {
        QTest::addColumn<QByteArray>("section");
        QTest::newRow("off the screen") << QByteArray("Left=30000\nTop=-20000\nWidth=700\nHeight=500\n");
        QTest::newRow("larger than the screen") << QByteArray("Left=0\nTop=0\nWidth=9000\nHeight=7000\n");
        QTest::newRow("not numbers") << QByteArray("Left=a\nTop=\nWidth=big\nHeight=-5\nColumnWidths=1,x\n");
        QTest::newRow("too few columns") << QByteArray("ColumnWidths=10,20,30\nLogHeight=0\n");
    }

    void damagedOrForeignPlaceIsNotTaken() {
        QFETCH(QByteArray, section);
        dir->write("config/vlm.ini", "[window]\n" + section.toStdString());
        auto form = makeForm(false);
        const QRect room = form->screen()->availableGeometry();
        QVERIFY2(
            room.contains(QRect(form->pos(), form->size())),
            qPrintable(
                QString("%1,%2 %3x%4").arg(form->x()).arg(form->y()).arg(form->width()).arg(form->height())));
        QVERIFY(form->width() >= 390 && form->height() >= 240);
        QCOMPARE(form->lvMaps->columnWidth(0) >= 150, true);
    }

    // Alt and F10 reach every menu: each caption has a mnemonic that no other item of its menu has.
    void everyMenuItemHasItsOwnMnemonic() {
        auto form = makeForm(false);
        QList<QList<QAction*>> menus{form->menuBar()->actions()};
        for (QMenu* m : form->findChildren<QMenu*>())
            menus << m->actions();
        for (const auto& actions : menus) {
            QSet<QChar> keys;
            for (QAction* a : actions) {
                if (a->isSeparator())
                    continue;
                const QKeySequence key = QKeySequence::mnemonic(a->text());
                QVERIFY2(!key.isEmpty(), qPrintable(a->text()));
                const QChar letter = a->text().at(a->text().indexOf('&') + 1).toLower();
                QVERIFY2(!keys.contains(letter), qPrintable(a->text()));
                keys.insert(letter);
            }
        }
        QCOMPARE(form->findChild<QMenu*>("mnuDir")->menuAction()->text(), QString("&Directory"));
    }

    // With every dock open, each Alt+letter of the window (menus of the menu bar, captions of fields,
    // buttons) leads to one place only, and it leads there: Alt+P opens the Process menu even beside the
    // coverage map's field. F10 and a lone Alt open the menu bar; Tab leaves the list.
    void keyboardReachesEveryPartOfTheWindow() {
        auto form = makeForm(false);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        for (QDockWidget* dock : form->findChildren<QDockWidget*>())
            dock->show();
        QCoreApplication::processEvents();

        QMap<QChar, QString> owners;
        auto take = [&](const QString& text, bool shown) {
            const qsizetype at = text.indexOf('&');
            if (!shown || at < 0 || at + 1 >= text.size())
                return;
            const QChar letter = text.at(at + 1).toLower();
            QVERIFY2(!owners.contains(letter), qPrintable(text + " and " + owners.value(letter)));
            owners.insert(letter, text);
        };
        for (QAction* menu : form->menuBar()->actions())
            take(menu->text(), menu->isVisible());
        for (QLabel* label : form->findChildren<QLabel*>())
            take(label->text(), label->isVisibleTo(form.get()) && label->buddy());
        for (QAbstractButton* button : form->findChildren<QAbstractButton*>())
            take(button->text(), button->isVisibleTo(form.get()));
        QVERIFY(owners.contains('p') && owners.contains('f'));

        auto openPopup = [] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); };
        auto closePopups = [&] {
            while (QWidget* popup = QApplication::activePopupWidget())
                popup->close();
        };
        if (QWidget* place = form->findChild<QWidget*>("edPlace"))
            place->setFocus();
        QTest::keyClick(form.get(), Qt::Key_P, Qt::AltModifier);
        QTRY_VERIFY(openPopup());
        QCOMPARE(openPopup()->objectName(), QString("mnuProcess"));
        closePopups();

        form->lvMaps->setFocus();
        QTest::keyClick(form->lvMaps, Qt::Key_F10);
        QTRY_VERIFY(openPopup());
        QCOMPARE(openPopup()->objectName(), QString("mnuDir"));
        closePopups();
        if (!form->style()->styleHint(QStyle::SH_MenuBar_AltKeyNavigation)) {
            form->lvMaps->setFocus();
            QTest::keyPress(form->lvMaps, Qt::Key_Alt, Qt::AltModifier);
            QTest::keyRelease(form->lvMaps, Qt::Key_Alt, Qt::NoModifier);
            QTRY_VERIFY(openPopup());
            closePopups();
        }

        form->lvMaps->setFocus();
        QTest::keyClick(form->lvMaps, Qt::Key_Tab);
        QTRY_VERIFY(!form->lvMaps->hasFocus());
    }

    // The desktop's standard keys reach the commands.
    void standardKeysReachTheCommands() {
        auto form = makeForm(false);
        const std::pair<const char*, QKeySequence::StandardKey> keys[] = {
            {"mnuChoose", QKeySequence::Open},         {"mnuRescanDirs", QKeySequence::Refresh},
            {"mnuSelectAll", QKeySequence::SelectAll}, {"mnuFind", QKeySequence::Find},
            {"mnuCloseDir", QKeySequence::Close},      {"mnuExit", QKeySequence::Quit},
            {"mnuHelpRu", QKeySequence::HelpContents}, {"mnuUndo", QKeySequence::Undo},
        };
        for (const auto& [name, key] : keys) {
            QVERIFY2(form->MenuItem(name), name);
            QCOMPARE(form->MenuItem(name)->shortcut(), QKeySequence(key));
        }
        QCOMPARE(form->MenuItem("mnuChooseRec")->shortcut(), QKeySequence("Ctrl+Shift+O"));
    }

    // The folders opened come back in Directory > Recent, newest first and each once, ten at most; the
    // last one reopens at the next start as it was opened, sorted as the list was, with the docks that
    // were open.
    void foldersSortAndDocksAreRemembered() {
        const std::string a = copyMaps("a");
        const std::string b = copyMaps("b");
        copyMaps("b/sub");
        {
            auto form = makeForm(false);
            form->OpenDirectory(b, true);
            form->WaitForLoad();
            form->OpenDirectory(a, false);
            form->WaitForLoad();
            for (int i = 0; i < 12; ++i) // folders that are not there take the older entries' places
                form->AddToRecent(dir->file("gone" + std::to_string(i)), false);
            form->OpenDirectory(a, false);
            form->WaitForLoad();
            form->OpenDirectory(b, true);
            form->WaitForLoad();
            form->lvMaps->ColumnClick(1);
            form->lvMaps->ColumnClick(1); // map file, descending
            for (QDockWidget* dock : form->findChildren<QDockWidget*>())
                dock->setVisible(dock->objectName() == "dkCoverage");
            form->close();
        }
        auto form = makeForm(false);
        QCOMPARE(form->Recent.size(), size_t{10});
        QCOMPARE(form->Recent[0], (velmora::TRecentFolder{b, true}));
        QCOMPARE(form->Recent[1], (velmora::TRecentFolder{a, false}));
        QCOMPARE(form->Recent[9].Folder, dir->file("gone4"));
        QCOMPARE(form->MenuItem("mnuRecent1")->text(),
                 "&1 " + QString::fromStdString(b) + " (with subfolders)");
        QCOMPARE(form->MenuItem("mnuRecent10")->text(), "&0 " + QString::fromStdString(dir->file("gone4")));
        QCOMPARE(form->lvMaps->SortColumn, 1);
        QCOMPARE(form->lvMaps->SortAscending, false);

        QVERIFY(form->ReopenLast());
        form->WaitForLoad();
        QCOMPARE(form->Model->rowCount(), 6);
        QStringList files;
        for (int r = 0; r < 6; ++r)
            files << form->Model->data(form->Model->index(r, 1), Qt::DisplayRole).toString();
        QCOMPARE(files, QStringList({"vandg.map", "vandg.map", "mer.map", "mer.map", "ace.map", "ace.map"}));
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        for (QDockWidget* dock : form->findChildren<QDockWidget*>())
            QCOMPARE(dock->isVisible(), dock->objectName() == "dkCoverage");

        // Turned off, or with the folder gone, nothing is reopened.
        form->Settings.vlReopenLast = false;
        QVERIFY(!form->ReopenLast());
        form->Settings.vlReopenLast = true;
        form->Recent.insert(form->Recent.begin(), velmora::TRecentFolder{dir->file("gone"), false});
        QVERIFY(!form->ReopenLast());
    }

    // Space marks and unmarks the current row whichever column the cursor is in; the counts follow.
    void spaceTogglesTheMarkInAnyColumn_data() {
        QTest::addColumn<int>("column");
        QTest::newRow("map path") << 0;
        QTest::newRow("image path") << 4;
        QTest::newRow("default borders") << 13;
    }

    void spaceTogglesTheMarkInAnyColumn() {
        QFETCH(int, column);
        const std::string maps = copyMaps();
        auto form = makeForm(false);
        form->OpenDirectory(maps, false);
        form->WaitForLoad();
        QCOMPARE(form->Model->rowCount(), 3);
        for (auto& r : form->Rows)
            r->Checked = false;
        form->Model->MarksChanged();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->lvMaps->setFocus();
        form->lvMaps->setCurrentIndex(form->Model->index(1, column));

        QTest::keyClick(form->lvMaps, Qt::Key_Space);
        QVERIFY(!form->Rows[0]->Checked && form->Rows[1]->Checked && !form->Rows[2]->Checked);
        QCOMPARE(form->StatusCounts->Counts().Marked, 1);
        QTest::keyClick(form->lvMaps, Qt::Key_Space);
        QVERIFY(!form->Rows[1]->Checked);
        QCOMPARE(form->StatusCounts->Counts().Marked, 0);
    }

    // The status bar counts maps, marks and the selection; the title names the folder; the empty list
    // says what to do.
    void statusBarTitleAndEmptyList() {
        const std::string maps = copyMaps();
        auto form = makeForm(false);
        QCOMPARE(form->StatusCounts->Counts(), (TListCounts{0, 0, 0, 0}));
        QVERIFY(form->findChild<velmora::TEmptyListHint*>());
        QCOMPARE(form->windowTitle(), QString("Velmora"));

        form->OpenDirectory(maps, false);
        form->WaitForLoad();
        QCOMPARE(form->windowTitle(), QString::fromStdString(maps) + QString::fromUtf8(" — Velmora"));
        int marked = 0;
        for (auto& r : form->Rows)
            marked += r->Checked;
        QCOMPARE(form->StatusCounts->Counts(), (TListCounts{3, marked, 0, 0}));
        form->lvMaps->SetSelectedRows({true, false, true});
        form->MenuItem("mnuMarkSel")->trigger();
        const TListCounts counts = form->StatusCounts->Counts();
        QCOMPARE(counts.Selected, 2);
        QVERIFY(counts.Marked >= 2);
        QCOMPARE(form->StatusCounts->text(), velmora::TStatusCounts::Text(counts));
        QVERIFY(form->StatusCounts->text().contains("Errors: 0"));
        form->MenuItem("mnuMarkNone")->trigger();
        QCOMPARE(form->StatusCounts->Counts().Marked, 0);
    }

    // A folder dropped on the window opens, with its subfolders when the user says so (or the setting);
    // map files dropped open their folder and are selected; anything else is refused.
    void droppedFoldersAndMapsOpen() {
        const std::string maps = copyMaps("top/maps");
        copyMaps("top/maps/deeper");
        auto form = makeForm(false);
        auto& host = Script(*form);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        auto drop = [&](const QStringList& paths) {
            QMimeData data;
            QList<QUrl> urls;
            for (const QString& p : paths)
                urls << QUrl::fromLocalFile(p);
            data.setUrls(urls);
            const QPoint at = form->rect().center();
            QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(form.get(), &enter);
            if (!enter.isAccepted())
                return false;
            QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(form.get(), &dropped);
            return dropped.isAccepted();
        };
        const QString folder = QString::fromStdString(maps);
        QVERIFY(!drop({folder + "/ace.jpg"}));

        host.Answers = {true};
        QVERIFY(drop({folder}));
        QTRY_COMPARE(form->Model->rowCount(), 6);
        QCOMPARE(host.Questions.back(), "Load the maps in the subfolders of " + maps + " too?");
        QCOMPARE(form->CurrentDir, maps);

        host.Answers = {false};
        QVERIFY(drop({folder}));
        QTRY_COMPARE(form->Model->rowCount(), 3);

        const size_t asked = host.Questions.size();
        QVERIFY(drop({folder + "/deeper/mer.map", folder + "/deeper/vandg.map", folder + "/ace.map"}));
        QTRY_COMPARE(form->CurrentDir, maps + "/deeper");
        form->WaitForLoad();
        QTRY_VERIFY(!form->Loading());
        QCoreApplication::processEvents();
        QCOMPARE(host.Questions.size(), asked); // map files open their own folder only
        std::vector<bool> expected(static_cast<size_t>(form->Model->rowCount()));
        for (int r = 0; r < form->Model->rowCount(); ++r)
            expected[static_cast<size_t>(r)] =
                form->Model->data(form->Model->index(r, 1), Qt::DisplayRole) != "ace.map";
        QCOMPARE(form->lvMaps->SelectedRows(), expected);

        // The setting answers for the user.
        form->Settings.vlDropSubdirs = velmora::TDropSubdirs::Always;
        QVERIFY(drop({folder}));
        QTRY_COMPARE(form->Model->rowCount(), 6);
        QCOMPARE(host.Questions.size(), asked);
    }

    // Without the API library the resave command says why it is disabled (where it cannot compute the
    // corners itself), and after "Default borders" leaves the corners to the viewer the log lists the
    // maps that still need a resave.
    void commandsThatNeedTheViewer() {
        substitute->Set("api", "0"); // the library is there but does not answer
        const std::string maps = copyMaps();
        auto form = makeForm(true);
        Script(*form);
        QAction* resave = form->MenuItem("mnuResaveInOzi");
        QVERIFY(!resave->isEnabled());
        QVERIFY(resave->toolTip().contains("OziExplorer API"));

        form->OpenDirectory(maps, false);
        form->WaitForLoad();
        for (auto& r : form->Rows)
            r->Checked = true;
        const int before = LogLines(*form).size();
        form->MenuItem("mnuDefaultBorders")->trigger();
        const QStringList log = LogLines(*form).mid(before);
        QVERIFY2(log.contains("Maps that still need a resave: 3"), qPrintable(log.join('\n')));
        for (const char* name : {"ace", "mer", "vandg"})
            QVERIFY(log.contains(QString::fromStdString(maps + "/" + name + ".map")));
        QVERIFY(log.last().startsWith("The OziExplorer API is not available here"));
        QVERIFY(velmora::MapsNeedingResave(form->Rows).size() == 3);
    }
};

QTEST_MAIN(TestWindowDesktop)
#include "WindowDesktop_test.moc"
