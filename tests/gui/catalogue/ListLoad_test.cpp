// The window's load of a folder: it runs in the background with its progress in the status bar, goes on
// past files that cannot be read (their rows kept, flagged and unmarked, the log naming them), and a cancel
// keeps the rows read so far.

#include "gui/catalogue/MainWindow.h"

#include "ScriptedHost.h"
#include "support/TempDir.h"

#include <QMenuBar>
#include <QStatusBar>
#include <QtTest>

#include <filesystem>
#include <memory>

using namespace testsupport;
using velmora::TMainForm;

namespace {

std::string Fixture(const std::string& rel) {
    return std::string(VELMORA_FIXTURES_DIR) + "/maps/" + rel;
}

} // namespace

class TestListLoad : public QObject {
    Q_OBJECT

    std::unique_ptr<TempDir> dir;

    std::unique_ptr<TMainForm> makeForm() {
        TMainForm::TOptions options;
        options.OziApiLibrary = dir->file("none/liboziapi.so");
        return std::make_unique<TMainForm>(options);
    }

private slots:
    void init() {
        dir = std::make_unique<TempDir>();
        std::filesystem::create_directories(dir->file("config"));
        qputenv("VELMORA_CONFIG_DIR", QByteArray::fromStdString(dir->file("config")));
    }
    void cleanup() {
        qunsetenv("VELMORA_CONFIG_DIR");
        dir.reset();
    }

    void badFilesAreFlaggedAndTheLoadGoesOn() {
        for (const char* name : {"ace", "mer", "vandg"})
            dir->write(std::string("maps/") + name + ".map",
                       ReadBytes(Fixture(std::string("gt-ozi/") + name + ".map")));
        dir->write("maps/nolines.map", ReadBytes(Fixture("gt-ozi-bad/nolines.map")));
        dir->write("maps/empty.map", "");
        // A link to nothing shows where it lies and why it cannot be read, in the folder it lies in.
        std::filesystem::create_symlink(dir->file("nowhere/x.map"), dir->file("maps/dangling.map"));
        auto form = makeForm();
        auto& host = Script(*form);
        form->show();

        form->OpenDirectory(dir->file("maps"), false);
        QVERIFY(form->Loading());
        QVERIFY(!form->menuBar()->isEnabled()); // the rows must not change under the reading
        QVERIFY(form->statusBar()->findChild<QWidget*>("pnlLoad")->isVisible());
        form->WaitForLoad();
        QVERIFY(!form->Loading());
        QVERIFY(form->menuBar()->isEnabled());
        QVERIFY(!form->statusBar()->findChild<QWidget*>("pnlLoad")->isVisible());

        QCOMPARE(form->Model->rowCount(), 6);
        QStringList flagged;
        for (int r = 0; r < form->Model->rowCount(); ++r) {
            const QModelIndex first = form->Model->index(r, 0);
            const QString tip = form->Model->data(form->Model->index(r, 3), Qt::ToolTipRole).toString();
            const bool failed = !form->Rows[static_cast<std::size_t>(r)]->LoadError.empty();
            QCOMPARE(form->Model->data(first, Qt::DecorationRole).isNull(), !failed);
            if (failed) {
                flagged << QString::fromStdString(form->Rows[static_cast<std::size_t>(r)]->Texts[1]);
                QCOMPARE(tip, QString::fromStdString(form->Rows[static_cast<std::size_t>(r)]->LoadError));
            }
        }
        flagged.sort();
        QCOMPARE(flagged, QStringList({"dangling.map", "empty.map", "nolines.map"}));
        for (int r = 0; r < form->Model->rowCount(); ++r)
            QCOMPARE(form->Model->data(form->Model->index(r, 0), Qt::DisplayRole).toString(),
                     QString::fromStdString(dir->file("maps")));

        const QStringList log = LogLines(*form);
        QCOMPARE(log.filter(" - not loaded: ").size(), 3);
        QVERIFY(log.contains(QString::fromStdString(dir->file("maps/dangling.map")) +
                             " - not loaded: cannot be read: No such file or directory"));
        QVERIFY(log.contains(QString::fromStdString(dir->file("maps/empty.map")) +
                             " - not loaded: the file has 0 lines, at least 5 are needed"));
        QCOMPARE(log.mid(log.size() - 3),
                 QStringList({"Maps loaded: 3", "Maps failed: 3", "Directories with maps: 1"}));
        QVERIFY(host.Errors.empty()); // the log says it all; no box interrupts the load
    }

    // Demo1.map finds its image but has no IWH line. The load leaves it unmarked, and so
    // does "Mark all"; ticked by hand, "Default borders" passes it over with a log line instead of writing
    // four corners at 0,0 over its border.
    void aFailedRowIsLeftUnmarkedAndNeverWritten() {
        const std::string failed = dir->write("maps/Demo1.map", ReadBytes(Fixture("gt-ozi/Demo1.map")));
        dir->write("maps/Demo1.bmp", ReadBytes(Fixture("gt-ozi/Demo1.bmp")));
        const std::string good = dir->write("maps/ace.map", ReadBytes(Fixture("gt-ozi/ace.map")));
        dir->write("maps/ace.jpg", ReadBytes(Fixture("gt-ozi/ace.jpg")));
        const std::string before = ReadBytes(failed);
        auto form = makeForm();
        auto& host = Script(*form);
        form->OpenDirectory(dir->file("maps"), false);
        form->WaitForLoad();

        QCOMPARE(form->Model->rowCount(), 2);
        const int row = form->Rows[0]->Data.MapFileName == failed ? 0 : 1;
        const QModelIndex failedMark = form->Model->index(row, 0);
        const QModelIndex goodMark = form->Model->index(1 - row, 0);
        auto markOf = [&](const QModelIndex& index) {
            return form->Model->data(index, Qt::CheckStateRole).toInt();
        };
        QVERIFY(!form->Model->data(failedMark, Qt::DecorationRole).isNull());
        QCOMPARE(markOf(failedMark), int(Qt::Unchecked));
        QCOMPARE(markOf(goodMark), int(Qt::Checked));

        form->MenuItem("mnuMarkAll")->trigger();
        QCOMPARE(markOf(failedMark), int(Qt::Unchecked));
        QCOMPARE(LogLines(*form).last(), QStringLiteral("Maps marked: 1"));

        QVERIFY(form->Model->setData(failedMark, Qt::Checked, Qt::CheckStateRole));
        form->MenuItem("mnuDefaultBorders")->trigger();
        QCOMPARE(ReadBytes(failed), before);
        const QStringList log = LogLines(*form);
        QVERIFY(log.contains(QString::fromStdString(failed) +
                             " - not loaded, skipped: no \"IWH\" line with a value"));
        QVERIFY(log.contains(QString::fromStdString(good) + " - saved"));
        QVERIFY(host.Errors.empty());
        QCOMPARE(markOf(failedMark), int(Qt::Unchecked));
    }

    // Thousands of files that cannot be read go into the log in blocks: the log still holds each one's own
    // line, none split or run together, then the summary, as one append per line wrote them.
    void manyFailedFilesKeepTheirOwnLogLines() {
        constexpr int failed = 4500; // more than two blocks of lines
        dir->write("maps/ace.map", ReadBytes(Fixture("gt-ozi/ace.map")));
        dir->write("maps/ace.jpg", ReadBytes(Fixture("gt-ozi/ace.jpg")));
        QStringList expected;
        for (int i = 0; i < failed; ++i) {
            const std::string path = dir->write("maps/f" + std::to_string(i) + ".map", "");
            expected << QString::fromStdString(path) +
                            " - not loaded: the file has 0 lines, at least 5 are needed";
        }
        auto form = makeForm();
        Script(*form);
        const qsizetype before = AllLogLines(*form).size();

        form->OpenDirectory(dir->file("maps"), false);
        form->WaitForLoad();

        QStringList log = AllLogLines(*form).mid(before);
        QCOMPARE(log.size(), failed + 4);
        QCOMPARE(log.mid(failed),
                 QStringList({"", "Maps loaded: 1", "Maps failed: 4500", "Directories with maps: 1"}));
        log = log.mid(0, failed);
        log.sort();
        expected.sort();
        QCOMPARE(log, expected);
    }

    void aCancelKeepsTheRowsReadSoFar() {
        const std::string ace = ReadBytes(Fixture("gt-ozi/ace.map"));
        constexpr int count = 2000;
        for (int i = 0; i < count; ++i)
            dir->write("many/m" + std::to_string(i) + ".map", ace);
        auto form = makeForm();
        Script(*form);

        form->OpenDirectory(dir->file("many"), false);
        form->CancelLoad();
        form->WaitForLoad();
        QVERIFY(form->Model->rowCount() < count);
        QVERIFY(LogLines(*form).contains("Loading cancelled: the maps read so far are listed."));
        QVERIFY(form->menuBar()->isEnabled());

        // The list can be loaded again, in full.
        form->OpenDirectory(dir->file("many"), false);
        form->WaitForLoad();
        QCOMPARE(form->Model->rowCount(), count);
    }
};

QTEST_MAIN(TestListLoad)
#include "ListLoad_test.moc"
