/*
 * Runs the block panel and the simple panel on a bare parent widget, with worker behaviour
 * supplied as lambdas through ScriptedCopiers. The tests create the copiers first, then the
 * parent, then the panel, so at scope end the panel goes before the things it uses. What a worker
 * posts shows in labels and bars only after the main thread has handled events, hence the QTRY
 * macros and processEvents calls. Layout errors are provoked by feeding the constructors an
 * altered copy of the shipped layout file.
 */
#include "gui/panels/SimpleController.h"
#include "gui/panels/ThreadController.h"

#include "engine/ScriptedCopiers.h"
#include "support/TempDir.h"

#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QtTest>

#include <atomic>
#include <fstream>
#include <memory>

using namespace tolva;
using testsupport::MakeTask;
using testsupport::ScriptedCopiers;
using testsupport::ScriptedWorker;

namespace {

// The shipped layout file with one key's line replaced (or removed when replacement is empty).
std::string LayoutWith(const testsupport::TempDir& dir, const std::string& section, const std::string& key,
                       const std::string& replacement) {
    // Binary mode leaves any carriage return at the end of each line, so untouched lines are
    // written back byte for byte.
    std::ifstream in(PANELS_LAYOUT_FILE, std::ios::binary);
    std::string line, out, current;
    while (std::getline(in, line)) {
        // The name is cut at the closing bracket, so a trailing carriage return does no harm:
        // "[BController]" has its bracket at index 12, and substr(1, 11) gives "BController".
        if (!line.empty() && line[0] == '[')
            current = line.substr(1, line.find(']') - 1);
        // rfind from position 0 is a prefix test. With the "=" included, a key that merely starts
        // with the same letters does not match, and the section check keeps equal keys of other
        // sections untouched.
        if (current == section && line.rfind(key + "=", 0) == 0) {
            if (!replacement.empty())
                out += key + "=" + replacement + "\n";
            continue;
        }
        out += line + "\n";
    }
    // A section or key that is not found leaves the content as shipped; the caller would then see
    // the panel being built and fail on that.
    return dir.write("controller.ini", out);
}

template <class T> T* Child(QWidget& panel, const char* name) {
    // The search covers nested children and needs both name and type to match, so a widget of
    // another class under this name also gives null. The warning names the child before a caller
    // dereferences the result.
    auto* c = panel.findChild<T*>(QString::fromLatin1(name));
    if (!c)
        qWarning("no child %s", name);
    return c;
}

} // namespace

// QtTest runs the private slots in order and feeds a slot from the one with the same name plus
// "_data". No state is shared: each test builds its own copiers, parent and panels.
class PanelsTest : public QObject {
    Q_OBJECT
private slots:
    void panelsBuildFromTheShippedLayout();
    void brokenLayoutFailsNamingFileAndKey_data();
    void brokenLayoutFailsNamingFileAndKey();
    void blockPanelRendersWorkerMessages();
    void singleThreadPanelHidesTheBlockBar();
    void cancelButtonStopsTheCopy();
    void removingAPanelWhileItsWorkerReports();
};

void PanelsTest::panelsBuildFromTheShippedLayout() {
    ScriptedCopiers copiers;
    QWidget column;
    column.resize(320, 600);
    // Both panels are stack objects with a parent. They must be declared after column, so that
    // they are destroyed first and leave its child list; otherwise the parent would try to delete
    // them.
    TThreadController block(&column, QPoint(0, 40), copiers, PANELS_LAYOUT_FILE);
    TSimpleController simple(&column, QPoint(0, 300), copiers, PANELS_LAYOUT_FILE);
    QCOMPARE(block.pos(), QPoint(0, 40));
    // The width comes from the 320 pixels of the parent, since the constructor is given only a
    // position.
    QCOMPARE(block.width(), 320);
    QVERIFY(block.height() > 0);

    // The texts a panel shows before any task is set. An empty text means the label must exist but
    // stay blank.
    const struct {
        QWidget* panel;
        const char* name;
        const char* text;
    } labels[] = {
        {&block, "lbInfo", "Waiting..."},
        {&block, "lbReads", "Reads: 0"},
        {&block, "lbWrites", "Writes: 0"},
        {&block, "lbCaption", "Task is not assigned"},
        {&block, "lbTo", "to:"},
        {&block, "lbFrom", "from:"},
        {&block, "lbSpeed", ""},
        {&block, "sgRead", "R"},
        {&simple, "lbSInfo", "Waiting..."},
        {&simple, "lbSCaption", "Task is not assigned"},
        {&simple, "lbSSpeed", ""},
    };
    // QVERIFY2 leaves the test on failure, so the text is read only from a label that was found.
    for (const auto& l : labels) {
        auto* label = Child<QLabel>(*l.panel, l.name);
        QVERIFY2(label, l.name);
        QCOMPARE(label->text(), QString::fromLatin1(l.text));
    }
    for (const char* name : {"sgWrite", "lbETE", "lbETA", "lbUsingBlocks", "lbWholeSize", "lbWholeBlocks",
                             "lbBlockSize", "lbToInfo", "lbFromInfo"})
        QVERIFY2(Child<QLabel>(block, name), name);
    for (const char* name : {"pbFile", "pbAll", "pbBlocksFill"})
        QVERIFY2(Child<QProgressBar>(block, name), name);
    QVERIFY(Child<QProgressBar>(simple, "pbSAll"));
    QCOMPARE(Child<QPushButton>(block, "btnCancel")->text(), QString("Cancel"));
    QCOMPARE(Child<QPushButton>(simple, "btnSCancel")->text(), QString("Cancel"));
    // Every child lies inside its panel.
    for (QWidget* panel : {static_cast<QWidget*>(&block), static_cast<QWidget*>(&simple)})
        for (QWidget* c : panel->findChildren<QWidget*>())
            QVERIFY2(QRect(QPoint(0, 0), panel->size()).contains(c->geometry()), qPrintable(c->objectName()));
}

// Each row spoils one line of one section: an empty value drops the key, any other value takes the
// place of the shipped one. The flag picks the panel class that reads that section.
void PanelsTest::brokenLayoutFailsNamingFileAndKey_data() {
    QTest::addColumn<bool>("simple");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value"); // empty: the key is removed
    QTest::newRow("block panel without lbETA") << false << "BController"
                                               << "lbETA"
                                               << "";
    QTest::newRow("small-files panel without its button") << true << "SController"
                                                          << "btnSCancel"
                                                          << "";
    QTest::newRow("panel without its own key") << true << "SController"
                                               << "Controller"
                                               << "";
    QTest::newRow("odd number of digits") << false << "BController"
                                          << "pbAll"
                                          << "783";
    QTest::newRow("not hexadecimal") << false << "BController"
                                     << "lbInfo"
                                     << "7Z3D";
    QTest::newRow("pixel position, no cell") << true << "SController"
                                             << "lbSInfo"
                                             << "783D313B793D32"; // x=1;y=2
}

void PanelsTest::brokenLayoutFailsNamingFileAndKey() {
    QFETCH(bool, simple);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    testsupport::TempDir dir;
    // The altered copy lives in dir, so dir must outlast the panel's construction and the checks
    // on the file name.
    const std::string file = LayoutWith(dir, section.toStdString(), key.toStdString(), value.toStdString());
    ScriptedCopiers copiers;
    QWidget column;
    TControllerList list;
    try {
        std::unique_ptr<TController> panel;
        if (simple)
            panel = std::make_unique<TSimpleController>(&column, QPoint(), copiers, file);
        else
            panel = std::make_unique<TThreadController>(&column, QPoint(), copiers, file);
        // Reached only if the constructor did not throw. In the expected case control is already
        // in the catch block, so the list stays empty.
        list.Add(std::move(panel));
        QFAIL("the panel was built");
    } catch (const TLayoutError& e) {
        const QString what = QString::fromUtf8(e.what());
        QVERIFY2(what.contains(QString::fromStdString(file)), qPrintable(what));
        // The quotes are part of the search, so a longer key containing this one would not satisfy
        // it.
        QVERIFY2(what.contains("\"" + key + "\""), qPrintable(what));
    }
    QCOMPARE(list.Count(), 0);
    // The constructor threw after it had been handed the parent, so this makes sure no half-built
    // panel is left among the parent's children.
    QVERIFY(column.findChildren<TController*>().isEmpty());

    // No file at all: the error names it and the panel's first key.
    try {
        TSimpleController panel(&column, QPoint(), copiers, dir.file("none.ini"));
        QFAIL("built without a layout file");
    } catch (const TLayoutError& e) {
        const QString what = QString::fromUtf8(e.what());
        QVERIFY2(what.contains(QString::fromStdString(dir.file("none.ini"))), qPrintable(what));
        QVERIFY2(what.contains("\"Controller\""), qPrintable(what));
    }
}

void PanelsTest::blockPanelRendersWorkerMessages() {
    ScriptedCopiers copiers;
    std::atomic<bool> go{false};
    // A writer that reports from its own thread: work on a block, one file done, then the second.
    copiers.writer = [&](ScriptedWorker& w) {
        // Holds the writer back until the test has checked the state right after Start. The flag
        // is atomic because two threads use it.
        while (!go)
            QThread::msleep(1);
        w.Post(TM_THREAD_STATE, ThreadWord(65536, true), 1);
        const auto m = BytesWrittenMessage(512);
        w.Post(m.Msg, m.WParam, m.LParam);
        w.Post(TM_FILE_DONE, 0, 0);
        // Keeps the worker alive after its last message, so that its ending cannot change the
        // labels under the checks below.
        w.WaitTerminated();
    };
    QScrollArea area;
    auto* column = new QWidget;
    column->resize(300, 400);
    area.setWidget(column);
    // The scroll area owns column and would delete its children with it; the panel is declared
    // later and so is gone by then.
    TThreadController panel(column, QPoint(), copiers, PANELS_LAYOUT_FILE);
    auto task = MakeTask({1024, 3072});
    // 65536 is the first id that does not fit into 16 bits, so a caption built from a truncated id
    // would show 0.
    task.TaskId = 65536;
    panel.SetTask(task);
    QCOMPARE(Child<QLabel>(panel, "lbCaption")->text(), QString("Task 65536"));
    panel.SetCaption("Task 4");
    panel.Start();
    QCOMPARE(panel.GetState(), int(psRunning));
    QCOMPARE(Child<QLabel>(panel, "lbInfo")->text(), QString("Copying..."));
    go = true;
    // Runs the event loop until the three posted messages have been handled or the macro times
    // out.
    QTRY_COMPARE(Child<QLabel>(panel, "lbInfo")->text(), QString("Files: 1 of 2 done"));
    // The first file has 1024 of 1024 + 3072 = 4096 bytes, which is 25 percent. The 512 bytes
    // reported earlier belong to that file and must not be added again.
    QCOMPARE(Child<QProgressBar>(panel, "pbAll")->value(), 25);
    // The file bar is back at 0 because the second file has no bytes written yet.
    QCOMPARE(Child<QProgressBar>(panel, "pbFile")->value(), 0);
    // The caption set by hand must survive Start and the worker's messages instead of returning to
    // "Task 65536".
    QCOMPARE(Child<QLabel>(panel, "lbCaption")->text(), QString("Task 4"));
    QCOMPARE(Child<QLabel>(panel, "sgWrite")->palette().color(QPalette::WindowText), QColor(Qt::red));
    // The read sign is drawn in the background colour and so cannot be seen, while the write sign
    // is lit in red.
    QCOMPARE(Child<QLabel>(panel, "sgRead")->palette().color(QPalette::WindowText),
             panel.palette().color(QPalette::Window));
    // Only the prefix is compared, as the figure depends on timing.
    QVERIFY(Child<QLabel>(panel, "lbSpeed")->text().startsWith("Speed: "));
}

void PanelsTest::singleThreadPanelHidesTheBlockBar() {
    ScriptedCopiers copiers;
    QWidget column;
    column.resize(300, 400);
    // isVisible is true only if the ancestors are shown as well, so the check on the block size
    // label needs a shown parent. isHidden looks at the widget's own state.
    column.show();
    TThreadController panel(&column, QPoint(), copiers, PANELS_LAYOUT_FILE);
    panel.SetTask(MakeTask({100}, 0));
    auto* bar = Child<QProgressBar>(panel, "pbBlocksFill");
    auto* size = Child<QLabel>(panel, "lbBlockSize");
    QVERIFY(bar->isHidden());
    QVERIFY(Child<QLabel>(panel, "lbWholeBlocks")->isHidden());
    QVERIFY(Child<QLabel>(panel, "lbUsingBlocks")->isHidden());
    QVERIFY(size->isVisible());
    // Lays the widgets out at once; otherwise the new geometry would wait for a layout event that
    // this test never processes.
    panel.layout()->activate();
    // The block size stands right-aligned under the end of the hidden bar.
    QCOMPARE(size->geometry().right(), bar->geometry().right());
    QVERIFY(size->alignment() & Qt::AlignRight);
}

void PanelsTest::cancelButtonStopsTheCopy() {
    ScriptedCopiers copiers;
    // The copier stops when told to and says so with a waiting send, as the small-file copier does.
    copiers.smallFiles = [](ScriptedWorker& w) {
        w.Post(TM_SMALL_FILE_DONE, 0, 0);
        w.WaitTerminated();
        w.Send(TM_WORKER_STOPPED, weTerminated, 1);
    };
    QWidget column;
    TSimpleController panel(&column, QPoint(), copiers, PANELS_LAYOUT_FILE);
    QStringList log;
    int ends = 0, clicks = 0;
    panel.OnLogMessage = [&](const std::string& s) { log << QString::fromStdString(s); };
    panel.OnTaskEnd = [&](TController& p, const TaskOutcome&) {
        // A failed compare returns from the lambda only, so ends stays 0 and the wait below fails
        // too.
        QCOMPARE(&p, static_cast<TController*>(&panel));
        ++ends;
    };
    // The handler only counts, so the stop must come from the panel itself and not from its
    // listener.
    panel.OnButtonClick = [&](TController&) { ++clicks; };
    panel.SetTask(MakeTask({1, 1, 1}, 0, true));
    panel.Start();
    QTRY_COMPARE(Child<QLabel>(panel, "lbSInfo")->text(), QString("1 files done"));
    QTest::mouseClick(Child<QPushButton>(panel, "btnSCancel"), Qt::LeftButton);
    QCOMPARE(clicks, 1);
    // Checked without running the event loop: the label changes within the click, while the end of
    // the task arrives later as a message.
    QCOMPARE(Child<QLabel>(panel, "lbSSpeed")->text(), QString("Terminating..."));
    QTRY_COMPARE(ends, 1);
    QCOMPARE(log, QStringList({".", "Task was canceled."}));
    // Gives a second end report 20 ms to turn up; the task must end exactly once.
    QTest::qWait(20);
    QCOMPARE(ends, 1);
}

void PanelsTest::removingAPanelWhileItsWorkerReports() {
    // A worker that reports as fast as it can until told to stop: removing its panel stops it
    // and waits for it, and no report reaches the panel once it is gone.
    for (int round = 0; round < 20; ++round) {
        // Twenty rounds with fresh objects vary the moment at which the removal meets the stream
        // of reports.
        ScriptedCopiers copiers;
        copiers.reader = [](ScriptedWorker& w) {
            while (!w.Terminated())
                w.Post(TM_THREAD_STATE, 0, 1);
            // The last report is a send, made while the main thread is inside Remove, so stopping
            // has to work without either side blocking the other for good.
            w.Send(TM_WORKER_STOPPED, weTerminated, 0);
        };
        QWidget column;
        TControllerList list;
        auto panel = std::make_unique<TThreadController>(&column, QPoint(), copiers, PANELS_LAYOUT_FILE);
        panel->SetTask(MakeTask({1 << 20}));
        list.Add(std::move(panel));
        QCOMPARE(list.StartTask(0), 0);
        // Handles reports already queued, so the panel is removed in the middle of its work and
        // not before the first message.
        QCoreApplication::processEvents();
        list.Remove(0);
        // The thread objects are still reachable through copiers after the panel is gone. Both
        // must have finished by the time Remove returns.
        QVERIFY(copiers.readerThread->Finished());
        QVERIFY(copiers.writerThread->Finished());
        // Reports still queued for the removed panel would be delivered here and touch freed
        // memory if they were not discarded.
        QCoreApplication::processEvents();
    }
}

// The class with Q_OBJECT is defined in a source file, so its generated moc code has to be
// included below it.
QTEST_MAIN(PanelsTest)
#include "Panels_test.moc"
