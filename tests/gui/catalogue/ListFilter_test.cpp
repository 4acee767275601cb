// The filter above the map list: which rows it shows as the user types, that it stays true when the
// list is loaded again or sorted, and that the Mark commands and Select all then act on the rows shown;
// and the checks that select the rows they find, out from under the filter when it hides them.

#include "gui/catalogue/FilterBar.h"
#include "gui/catalogue/ListFilter.h"
#include "gui/catalogue/MainWindow.h"

#include "ScriptedHost.h"
#include "WindowFixture.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <set>

using namespace testsupport;
using velmora::TMainForm;

class TestListFilter : public QObject, public WindowFixture {
    Q_OBJECT

    // The three fixture maps in "north" and again in "south": six rows.
    std::unique_ptr<TMainForm> loadedForm() {
        copyMaps("coll/north");
        copyMaps("coll/south");
        auto form = makeForm(false);
        Script(*form);
        form->OpenDirectory(dir->file("coll"), true);
        form->WaitForLoad();
        return form;
    }

    static void typeFilter(TMainForm& form, const QString& text) {
        form.FilterBar->edFilter->setText(text);
        QCoreApplication::processEvents();
    }

    // "north/ace.map" for each row shown.
    static std::set<QString> shown(const TMainForm& form) {
        std::set<QString> rows;
        for (int r = 0; r < form.Model->rowCount(); ++r)
            if (!form.lvMaps->isRowHidden(r)) {
                const QString path = form.Model->data(form.Model->index(r, 0), Qt::DisplayRole).toString();
                rows.insert(path.section('/', -1) + "/" +
                            form.Model->data(form.Model->index(r, 1), Qt::DisplayRole).toString());
            }
        return rows;
    }

private slots:
    void init() { SetUp(); }
    void cleanup() { TearDown(); }

    void rowsShownForText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("rows");
        const QStringList all{"north/ace.map", "north/mer.map", "north/vandg.map",
                              "south/ace.map", "south/mer.map", "south/vandg.map"};
        QTest::newRow("empty shows all") << "" << all;
        QTest::newRow("blanks only show all") << "   " << all;
        QTest::newRow("folder, any case")
            << "SOUTH" << QStringList{"south/ace.map", "south/mer.map", "south/vandg.map"};
        QTest::newRow("every word must match") << "north mer" << QStringList{"north/mer.map"};
        QTest::newRow("words in any order and cell") << "MERCATOR south" << QStringList{"south/mer.map"};
        QTest::newRow("datum") << "nad27"
                               << QStringList{"north/ace.map", "north/mer.map", "south/ace.map",
                                              "south/mer.map"};
        QTest::newRow("projection") << "grinten" << QStringList{"north/vandg.map", "south/vandg.map"};
        QTest::newRow("image name") << "ace.jpg" << QStringList{"north/ace.map", "south/ace.map"};
        // The image path column is not searched; neither does a word run across two cells.
        QTest::newRow("not in the searched columns") << "test-classes" << QStringList{};
        QTest::newRow("not across cells") << "ace.mapace" << QStringList{};
    }

    void rowsShownForText() {
        QFETCH(QString, text);
        QFETCH(QStringList, rows);
        auto form = loadedForm();
        QCOMPARE(form->Model->rowCount(), 6);
        typeFilter(*form, text);
        QCOMPARE(shown(*form), std::set<QString>(rows.begin(), rows.end()));
        const velmora::TListFilter& filter = form->FilterBar->Filter();
        QCOMPARE(filter.ShownCount(), static_cast<int>(rows.size()));
        QCOMPARE(form->FilterBar->lbFilterCount->text(),
                 filter.Active() ? QString("%1 of 6 maps").arg(rows.size()) : QString());
    }

    // Typing on narrows the rows shown; taking letters away widens them again; Esc shows all.
    void typingNarrowsAndBackspaceWidens() {
        auto form = loadedForm();
        for (const auto& [text, count] : std::vector<std::pair<QString, size_t>>{{"m", 6},
                                                                                 {"me", 2},
                                                                                 {"mer", 2},
                                                                                 {"mer ", 2},
                                                                                 {"mer so", 1},
                                                                                 {"mer", 2},
                                                                                 {"m", 6},
                                                                                 {"ac", 2}}) {
            typeFilter(*form, text);
            QCOMPARE(shown(*form).size(), count);
        }
        form->FilterBar->edFilter->setFocus();
        QTest::keyClick(form->FilterBar->edFilter, Qt::Key_Escape);
        QCoreApplication::processEvents();
        QCOMPARE(shown(*form).size(), size_t{6});
        QCOMPARE(form->FilterBar->lbFilterCount->text(), QString());
        QCOMPARE(velmora::TListFilter::CountText(1240, 200000), QString("1 240 of 200 000 maps"));
    }

    // The filter stays true when the rows change under it: a sort moves rows, a rescan replaces them.
    void filterHoldsAfterSortAndRescan() {
        auto form = loadedForm();
        typeFilter(*form, "south");
        const std::set<QString> south{"south/ace.map", "south/mer.map", "south/vandg.map"};
        QCOMPARE(shown(*form), south);
        form->lvMaps->ColumnClick(0);
        form->lvMaps->ColumnClick(0); // descending: south's rows now come first
        QCoreApplication::processEvents();
        QCOMPARE(shown(*form), south);
        form->MenuItem("mnuRescanDirs")->trigger();
        form->WaitForLoad();
        QCoreApplication::processEvents();
        QCOMPARE(form->Model->rowCount(), 6);
        QCOMPARE(shown(*form), south);
        QCOMPARE(form->FilterBar->lbFilterCount->text(), QString("3 of 6 maps"));
    }

    // With a filter in use the Mark commands and Select all act on the rows shown, and the Mark menu
    // says so; the count logged is still that of the whole list.
    void markingActsOnTheShownRows() {
        auto form = loadedForm();
        QAction* scope = form->findChild<QAction*>("mnuMarkScope");
        QVERIFY(scope && !scope->isVisible());
        form->MenuItem("mnuMarkNone")->trigger();
        typeFilter(*form, "mer");
        QVERIFY(scope->isVisible());
        QVERIFY2(scope->text().contains("2 of 6 maps"), qPrintable(scope->text()));

        form->MenuItem("mnuMarkAll")->trigger();
        QCOMPARE(LogLines(*form).last(), QString("Maps marked: 2"));
        form->MenuItem("mnuMarkInvert")->trigger();
        QCOMPARE(LogLines(*form).last(), QString("Maps marked: 0"));
        form->MenuItem("mnuMarkAll")->trigger();

        typeFilter(*form, "north");
        form->MenuItem("mnuSelectAll")->trigger();
        QCOMPARE(form->lvMaps->SelectedRows(), form->ShownRows());
        form->MenuItem("mnuMarkSelectedOnly")->trigger();
        // north's three are marked by the selection; south's mer keeps its mark from before.
        QCOMPARE(LogLines(*form).last(), QString("Maps marked: 4"));
        typeFilter(*form, "");
        QVERIFY(!scope->isVisible());
        form->MenuItem("mnuMarkNone")->trigger();
        QCOMPARE(LogLines(*form).last(), QString("Maps marked: 0"));
    }

    // A check selects the rows it names, clears a filter that hides some of them, and on Yes to its offer
    // marks exactly those rows.
    void checkSelectsAndOffersToMarkTheCollidingRows() {
        CopyFile(*dir, Fixture("gt-ozi/ace.map"), "coll/solo/solo.map");
        CopyFile(*dir, Fixture("gt-ozi/ace.jpg"), "coll/solo/ace.jpg");
        auto form = loadedForm();
        auto& host = Script(*form);
        QCOMPARE(form->Model->rowCount(), 7);
        form->MenuItem("mnuMarkAll")->trigger();
        typeFilter(*form, "north");

        host.Answers = {true};
        form->MenuItem("mnuCheckUnique")->trigger();
        QCOMPARE(form->FilterBar->edFilter->text(), QString());
        std::vector<bool> colliding(7);
        for (int r = 0; r < 7; ++r)
            colliding[static_cast<size_t>(r)] =
                form->Model->data(form->Model->index(r, 1), Qt::DisplayRole) != "solo.map";
        QCOMPARE(form->lvMaps->SelectedRows(), colliding);
        QCOMPARE(host.Questions.back(), std::string("Mark only the 6 maps the check names, and no others?"));
        const QStringList log = LogLines(*form);
        QCOMPARE(log.last(), QString("Maps marked: 6"));
        QVERIFY(log.contains("Check if map file names are unique"));
        QCOMPARE(log.filter(" - same map file name as ").size(), 3);
        for (size_t i = 0; i < colliding.size(); ++i)
            QCOMPARE(form->Rows[i]->Checked, static_cast<bool>(colliding[i]));

        // With no collision left among the marked rows the answer is Yes and nothing is selected.
        form->lvMaps->SetSelectedRows(std::vector<bool>(7, false));
        typeFilter(*form, "south");
        form->MenuItem("mnuMarkSelectedOnly")->trigger();
        typeFilter(*form, "");
        form->MenuItem("mnuCheckUnique")->trigger();
        QCOMPARE(LogLines(*form).last(), QString("Yes"));
        QCOMPARE(form->lvMaps->SelectedRows(), std::vector<bool>(7, false));
    }

    // Ctrl+F takes the keyboard to the field.
    void findFocusesTheField() {
        auto form = loadedForm();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->lvMaps->setFocus();
        QTest::keySequence(form.get(), QKeySequence::Find);
        QTRY_VERIFY(form->FilterBar->edFilter->hasFocus());
        QTest::keyClicks(form->FilterBar->edFilter, "vandg");
        QCOMPARE(shown(*form).size(), size_t{2});
        QTest::keyClick(form->FilterBar->edFilter, Qt::Key_Down);
        QVERIFY(form->lvMaps->hasFocus());
    }
};

QTEST_MAIN(TestListFilter)
#include "ListFilter_test.moc"
