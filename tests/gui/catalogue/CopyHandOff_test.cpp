// "Copy images to the folder of their map files" with the copy engine on, end to end through the window:
// real panels in the panel column, real copier threads, the background map check and the completion line.

#include "gui/catalogue/CloseDuringCopy.h"
#include "gui/catalogue/CopyHandOff.h"
#include "gui/catalogue/MainWindow.h"

#include "ScriptedHost.h"
#include "engine/progress/PanelState.h"
#include "gui/panels/SimpleController.h"
#include "gui/panels/ThreadController.h"
#include "operations/MapBytes.h"
#include "support/TempDir.h"

#include <QAction>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QtTest>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>

using namespace testsupport;
using velmora::TMainForm;

namespace {

constexpr int SmallFileLimit = 8192; // ctDontLessThan of these tests
constexpr int Wait = 60000;

struct TMapSpec {
    std::string Rel;   // the map file below the temporary folder, e.g. "maps/north/n1.map"
    int64_t ImageSize; // bytes of its image, which lies in img/ under the map's own name
};

std::string Pattern(int64_t size, int seed) {
    std::string bytes(static_cast<std::size_t>(size), '\0');
    uint32_t x = 2463534242u + static_cast<uint32_t>(seed);
    for (auto& b : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<char>(x);
    }
    return bytes;
}

std::string Stem(const std::string& rel) {
    return std::filesystem::path(rel).stem().string();
}

std::string DirOf(const std::string& path) {
    return std::filesystem::path(path).parent_path().string();
}

} // namespace

class TestCopyHandOff : public QObject {
    Q_OBJECT

    std::unique_ptr<TempDir> dir;
    std::unique_ptr<TMainForm> form;
    ScriptedHost* host = nullptr;
    std::vector<TMapSpec> maps;

    velmora::TCopyHandOff& handOff() { return *form->CopyHandOff; }
    std::string image(const TMapSpec& m) const { return dir->file("img/" + Stem(m.Rel) + ".jpg"); }
    std::string imageNextTo(const TMapSpec& m) const {
        return DirOf(dir->file(m.Rel)) + "/" + Stem(m.Rel) + ".jpg";
    }
    std::string imageLine(const TMapSpec& m) const { return TextLines(ReadBytes(dir->file(m.Rel))).at(2); }
    bool logHas(const std::string& line) const {
        return LogLines(*form).contains(QString::fromStdString(line));
    }
    int logIndex(const std::string& line) const {
        return LogLines(*form).indexOf(QString::fromStdString(line));
    }
    std::string completion(int k, int n, int count) const {
        return "File copy task " + std::to_string(k) + " (" + dir->file("maps") + ")  completed. " +
               std::to_string(n) + " of " + std::to_string(count) + " ok.";
    }
    velmora::TMapRow& row(const TMapSpec& m) {
        for (auto& r : form->Rows)
            if (r->Data.MapFileName == dir->file(m.Rel))
                return *r;
        throw std::runtime_error("no row for " + m.Rel);
    }

    // The maps with their images in img/, loaded with subfolders from maps/ and all marked.
    void open(std::vector<TMapSpec> specs) {
        maps = std::move(specs);
        int seed = 0;
        for (const auto& m : maps) {
            if (m.ImageSize > (int64_t(1) << 32)) {
                dir->write("img/" + Stem(m.Rel) + ".jpg", "");
                std::filesystem::resize_file(image(m), static_cast<uintmax_t>(m.ImageSize)); // sparse
            } else {
                dir->write("img/" + Stem(m.Rel) + ".jpg", Pattern(m.ImageSize, ++seed));
            }
            WriteMap(*dir, m.Rel, Stem(m.Rel), image(m));
        }
        TMainForm::TOptions options;
        options.OziApiLibrary = dir->file("none/liboziapi.so");
        form = std::make_unique<TMainForm>(options);
        QVERIFY(form->CopyHandOff);
        host = &Script(*form);
        host->Folders = {dir->file("maps")};
        form->MenuItem("mnuChooseRec")->trigger();
        form->WaitForLoad();
        QCOMPARE(form->Model->rowCount(), static_cast<int>(maps.size()));
        for (auto& r : form->Rows)
            r->Checked = true;
    }

    // The images lie in a folder of their own, outside the list's folder: the user agrees to copy them.
    void copyImages() {
        host->Answers.push_back(true);
        form->MenuItem("mnuCopyImages")->trigger();
    }

    void markOnly(const std::function<bool(const TMapSpec&)>& which) {
        for (const auto& m : maps)
            row(m).Checked = which(m);
    }

    void verifyArrived(const TMapSpec& m) {
        QVERIFY2(ReadBytes(imageNextTo(m)) == ReadBytes(image(m)), m.Rel.c_str());
        QCOMPARE(imageLine(m), Stem(m.Rel) + ".jpg");
    }

    // Panels that have left the waiting state and not yet finished.
    int busyPanels() {
        int busy = 0;
        for (int i = 0; i < handOff().ControllerList.Count(); ++i) {
            const int s = handOff().ControllerList.Panel(i)->GetState();
            busy += s == tolva::psRunning || s == tolva::psTerminating || s == tolva::psFlushing;
        }
        return busy;
    }

    // Runs the event loop until the log has the line; returns the most panels that were busy at once,
    // or -1 when the line never came.
    int mostBusyUntilLogged(const std::string& line) {
        int mostBusy = 0;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] { mostBusy = std::max(mostBusy, busyPanels()); });
        watch.start(0);
        if (!QTest::qWaitFor([&] { return logHas(line); }, Wait)) {
            qWarning("Not logged: %s", line.c_str());
            return -1;
        }
        return mostBusy;
    }

private slots:
    void init() {
        dir = std::make_unique<TempDir>();
        dir->write("config/vlm.ini", "[main]\nvlUseTolva=1\n");
        // The classic plan forms the small-files task these tests follow.
        dir->write("config/tolva.ini",
                   "[ct]\nctDontLessThan=" + std::to_string(SmallFileLimit) + "\nctPlanner=classic\n");
        qputenv("VELMORA_CONFIG_DIR", QByteArray::fromStdString(dir->file("config")));
        qputenv("VELMORA_STATE_DIR", QByteArray::fromStdString(dir->file("state")));
    }
    void cleanup() {
        form.reset();
        dir.reset();
        qunsetenv("VELMORA_CONFIG_DIR");
        qunsetenv("VELMORA_STATE_DIR");
    }

    // Large images form one task, those below ctDontLessThan a second one shown by the simple panel;
    // the two run one after the other, and only the completion rereads the rows.
    void copiesEveryImageNextToItsMapPanelByPanel() {
        open({{"maps/north/n1.map", 3 << 20},
              {"maps/north/n2.map", 1000},
              {"maps/south/s1.map", 200000},
              {"maps/south/s2.map", SmallFileLimit - 1}});
        copyImages();

        auto& list = handOff().ControllerList;
        QCOMPARE(list.Count(), 2);
        QVERIFY(form->TaskPanelsShown());
        QVERIFY(dynamic_cast<tolva::TThreadController*>(list.Panel(0)));
        QVERIFY(dynamic_cast<tolva::TSimpleController*>(list.Panel(1)));
        QCOMPARE(list.Panel(1)->GetState(), tolva::psWaiting);
        for (const auto& m : maps)
            QCOMPARE(imageLine(m), Stem(m.Rel) + ".jpg"); // cut before the copy, as the engine path does

        QCOMPARE(mostBusyUntilLogged(completion(0, 4, 4)), 1);

        for (const auto& m : maps) {
            verifyArrived(m);
            // The row was read again: it names its image without a folder and finds it beside the map.
            QCOMPARE(row(m).Texts[mapfiles::colImagePath], std::string());
            QCOMPARE(row(m).Texts[mapfiles::colImageNear], std::string("yes"));
        }
        QVERIFY(!LogLines(*form).join('\n').contains("image path restored"));
        QTRY_VERIFY_WITH_TIMEOUT(!form->TaskPanelsShown(), Wait);
        QCOMPARE(list.Count(), 0);
    }

    // The engine's images arrive after the menu command returned: the copy's batch ends with them, and
    // one Edit > Undo takes back both the images and the maps' image lines.
    void undoTakesTheEnginesCopyBack() {
        open({{"maps/north/n1.map", 3 << 20}, {"maps/south/s1.map", 1000}});
        std::map<std::string, std::string> start;
        for (const auto& m : maps)
            start[m.Rel] = ReadBytes(dir->file(m.Rel));
        copyImages();
        QVERIFY(mostBusyUntilLogged(completion(0, 2, 2)) >= 0);
        QTRY_VERIFY_WITH_TIMEOUT(AllLogLines(*form).last().startsWith("Journal: "), Wait);
        QVERIFY(AllLogLines(*form).contains("Changed: 4, skipped: 0, failed: 0"));
        for (const auto& m : maps)
            verifyArrived(m);

        form->MenuItem("mnuUndo")->trigger();
        form->WaitForLoad();
        for (const auto& m : maps) {
            QCOMPARE(ReadBytes(dir->file(m.Rel)), start[m.Rel]);
            QVERIFY2(!std::filesystem::exists(imageNextTo(m)), imageNextTo(m).c_str());
            QVERIFY(std::filesystem::exists(image(m)));
        }
        QVERIFY(host->Errors.empty());
    }

    // A copy queued while another runs waits with all its panels, gets the next task ids, and its
    // first panel starts only once the running copy has written its completion line.
    void secondCopyStartsAfterTheFirstCompletes() {
        open({{"maps/north/n1.map", 8 << 20},
              {"maps/north/n2.map", 2000},
              {"maps/south/s1.map", 1 << 20},
              {"maps/south/s2.map", 3000}});
        auto north = [](const TMapSpec& m) { return m.Rel.find("/north/") != std::string::npos; };
        markOnly(north);
        copyImages();
        markOnly([&](const TMapSpec& m) { return !north(m); });
        copyImages();

        auto& tasks = handOff().VLMTasks;
        QCOMPARE(tasks.size(), std::size_t(2));
        QCOMPARE(tasks[1].FirstId, tasks[0].LastId + 1);
        const int32_t secondFirst = tasks[1].FirstId;
        auto secondStarted = [&] {
            auto& list = handOff().ControllerList;
            int waiting = 0;
            for (int i = 0; i < list.Count(); ++i)
                if (list.Panel(i)->GetTaskId() >= secondFirst)
                    waiting += list.Panel(i)->GetState() == tolva::psWaiting ? 1 : 0;
            return waiting < tasks[1].LastId - secondFirst + 1;
        };
        QVERIFY(!secondStarted());

        bool tooEarly = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this,
                [&] { tooEarly = tooEarly || (secondStarted() && !logHas(completion(0, 2, 2))); });
        watch.start(0);
        QTRY_VERIFY_WITH_TIMEOUT(logHas(completion(1, 2, 2)), Wait);
        watch.stop();
        QVERIFY(!tooEarly);
        QVERIFY(logIndex(completion(0, 2, 2)) < logIndex(completion(1, 2, 2)));
        for (const auto& m : maps)
            verifyArrived(m);
    }

    // An image larger than the free space of its map's disk cannot be planned: no panel appears and
    // no map file changes, not even those of the images that could have been copied.
    void planningFailureChangesNoMap() {
        const auto space = std::filesystem::space(dir->path()).available;
        open({{"maps/north/huge.map", static_cast<int64_t>(space + (uintmax_t(1) << 40))},
              {"maps/south/s1.map", 1 << 20},
              {"maps/south/s2.map", 500}});
        std::map<std::string, std::string> before;
        for (const auto& m : maps)
            before[m.Rel] = ReadBytes(dir->file(m.Rel));

        copyImages();

        QVERIFY(logHas("Could not build file copy profile. Stopped."));
        QVERIFY(logHas("No enough destination space. Critical."));
        QCOMPARE(handOff().ControllerList.Count(), 0);
        QVERIFY(handOff().VLMTasks.empty());
        QVERIFY(!form->TaskPanelsShown());
        for (const auto& m : maps) {
            QVERIFY2(ReadBytes(dir->file(m.Rel)) == before[m.Rel], m.Rel.c_str());
            QVERIFY(!std::filesystem::exists(imageNextTo(m)));
        }
        QVERIFY(host->Errors.empty());
    }

    // A cancelled task still ends the chain; the maps whose image never arrived get their former
    // image line back, the others keep the bare name of the image beside them.
    void cancelledCopyGivesTheImageLinesBack() {
        open({{"maps/north/big.map", 48 << 20}, {"maps/south/s1.map", 700}, {"maps/south/s2.map", 900}});
        const std::string formerLine = imageLine(maps[0]);
        copyImages();

        auto& list = handOff().ControllerList;
        QCOMPARE(list.Count(), 2);
        QCOMPARE(list.Panel(0)->GetState(), tolva::psRunning);
        auto* cancel = dynamic_cast<QWidget*>(list.Panel(0))->findChild<QPushButton*>("btnCancel");
        QVERIFY(cancel);
        cancel->click();

        QTRY_VERIFY_WITH_TIMEOUT(logHas(completion(0, 2, 3)), Wait);
        const std::string restored = dir->file(maps[0].Rel) + " - image path restored";
        QVERIFY(logHas(restored));
        QCOMPARE(LogLines(*form).filter("image path restored").size(), 1);
        QCOMPARE(imageLine(maps[0]), formerLine);
        QVERIFY(!std::filesystem::exists(imageNextTo(maps[0])));
        QCOMPARE(row(maps[0]).Texts[mapfiles::colImagePath], DirOf(image(maps[0])));
        verifyArrived(maps[1]);
        verifyArrived(maps[2]);
    }

    // The button of a waiting panel removes it. Its copy still completes (the maps of the removed task
    // get their image line back), and the copy queued after it still starts; one panel runs at a time.
    void removingAWaitingPanelKeepsTheChainGoing_data() {
        QTest::addColumn<QList<int>>("removed"); // panels of the second copy, counted from its first
        QTest::addColumn<int>("found");          // maps of the second copy that find their image
        QTest::newRow("first panel of a copy") << QList<int>{0} << 1;
        QTest::newRow("last panel of a copy") << QList<int>{1} << 1;
        QTest::newRow("every panel of a copy") << QList<int>{0, 1} << 0;
    }
    void removingAWaitingPanelKeepsTheChainGoing() {
        QFETCH(QList<int>, removed);
        QFETCH(int, found);
        open({{"maps/north/n1.map", 8 << 20},
              {"maps/south/s1.map", 1 << 20}, // the second copy's block task
              {"maps/south/s2.map", 3000},    // and its small-files task
              {"maps/west/w1.map", 2000}});
        const std::string formerS1 = imageLine(maps[1]);
        const std::string formerS2 = imageLine(maps[2]);
        for (const char* folder : {"/north/", "/south/", "/west/"}) {
            markOnly([&](const TMapSpec& m) { return m.Rel.find(folder) != std::string::npos; });
            copyImages();
        }
        auto& tasks = handOff().VLMTasks;
        QCOMPARE(tasks.size(), std::size_t(3));
        QCOMPARE(tasks[1].LastId - tasks[1].FirstId, 1);

        auto& list = handOff().ControllerList;
        for (int offset : removed) {
            tolva::TController* panel = nullptr;
            for (int i = 0; i < list.Count(); ++i)
                if (list.Panel(i)->GetTaskId() == tasks[1].FirstId + offset)
                    panel = dynamic_cast<tolva::TController*>(list.Panel(i));
            QVERIFY(panel);
            QCOMPARE(panel->GetState(), tolva::psWaiting);
            panel->findChild<QPushButton*>()->click();
        }

        QCOMPARE(mostBusyUntilLogged(completion(2, 1, 1)), 1);
        QVERIFY(logHas(completion(0, 1, 1)));
        QVERIFY(logHas(completion(1, found, 2)));
        QVERIFY(logIndex(completion(0, 1, 1)) < logIndex(completion(1, found, 2)));
        QVERIFY(logIndex(completion(1, found, 2)) < logIndex(completion(2, 1, 1)));

        verifyArrived(maps[0]);
        verifyArrived(maps[3]);
        // A map whose task was removed names its image where it was before the copy.
        if (removed.contains(0)) {
            QCOMPARE(imageLine(maps[1]), formerS1);
            QVERIFY(!std::filesystem::exists(imageNextTo(maps[1])));
        } else {
            verifyArrived(maps[1]);
        }
        if (removed.contains(1)) {
            QCOMPARE(imageLine(maps[2]), formerS2);
            QVERIFY(!std::filesystem::exists(imageNextTo(maps[2])));
        } else {
            verifyArrived(maps[2]);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!form->TaskPanelsShown(), Wait);
    }

    // Closing the window stops a running copy; its maps do not keep naming an image that never came.
    // Closing the window while a copy runs asks first. No keeps the window and the copy; Yes stops the copy
    // as its Cancel button would, and the window goes only once the copy has ended: each map has its
    // image beside it with the new line, or its former line back.
    void closingDuringACopyAsksFirst() {
        open({{"maps/north/big.map", 48 << 20}, {"maps/north/big2.map", 48 << 20}});
        std::map<std::string, std::string> formerLines;
        for (const auto& m : maps)
            formerLines[m.Rel] = imageLine(m);
        copyImages();
        QVERIFY(velmora::CopyInProgress(handOff()));
        host->Answers = {false};
        QVERIFY(!form->close());
        QCOMPARE(host->Questions.back(),
                 std::string("A copy is still running. Stop it and close the window?"));
        QVERIFY(velmora::CopyInProgress(handOff()));

        host->Answers = {true};
        QVERIFY(form->close());
        QVERIFY(!velmora::CopyInProgress(handOff()));
        QCOMPARE(handOff().ControllerList.Count(), 0);
        QVERIFY(LogLines(*form).filter("completed.").size() == 1);
        for (const auto& m : maps) {
            if (std::filesystem::exists(imageNextTo(m)))
                verifyArrived(m);
            else
                QCOMPARE(imageLine(m), formerLines[m.Rel]);
        }
        QVERIFY(logHas("Task was canceled.") || std::filesystem::exists(imageNextTo(maps[1])));
    }

    void closingTheWindowGivesTheImageLinesBack() {
        open({{"maps/north/big.map", 48 << 20}});
        const std::string formerLine = imageLine(maps[0]);
        copyImages();
        QCOMPARE(imageLine(maps[0]), std::string("big.jpg"));
        form.reset();
        QCOMPARE(imageLine(maps[0]), formerLine);
        QVERIFY(!std::filesystem::exists(imageNextTo(maps[0])));
    }
};

QTEST_MAIN(TestCopyHandOff)
#include "CopyHandOff_test.moc"
