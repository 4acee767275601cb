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

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QSplitter>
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

    // A folder dropped on the window opens; a file or anything else is refused.
    void droppedFolderOpens() {
        const std::string maps = copyMaps();
        auto form = makeForm(false);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        auto drop = [&](const QString& path) {
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(path)});
            const QPoint at = form->rect().center();
            QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(form.get(), &enter);
            if (!enter.isAccepted())
                return false;
            QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(form.get(), &dropped);
            return dropped.isAccepted();
        };
        QVERIFY(!drop(QString::fromStdString(maps + "/ace.map")));
        QVERIFY(drop(QString::fromStdString(maps)));
        QTRY_COMPARE(form->Model->rowCount(), 3);
        QCOMPARE(form->CurrentDir, maps);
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
