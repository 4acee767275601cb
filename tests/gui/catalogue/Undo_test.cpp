// The journal as the window's user meets it: the question before a write command on several maps, its
// "do not ask again" box, and Edit > Undo taking back the last batch, then the one before.

#include "gui/catalogue/MainWindow.h"

#include "ScriptedHost.h"
#include "operations/MapBytes.h"
#include "platform/IniFile.h"
#include "support/TempDir.h"

#include <QAction>
#include <QMenu>
#include <QtTest>

#include <filesystem>
#include <map>
#include <memory>

using namespace testsupport;
using velmora::TMainForm;

class TestUndo : public QObject {
    Q_OBJECT

    std::unique_ptr<TempDir> dir;
    std::unique_ptr<TMainForm> form;
    ScriptedHost* host = nullptr;

    std::map<std::string, std::string> maps() const {
        std::map<std::string, std::string> bytes;
        for (const char* name : {"ace.map", "mer.map", "far.map"})
            bytes[name] = ReadBytes(dir->file(std::string("maps/") + name));
        return bytes;
    }

private slots:
    void init() {
        dir = std::make_unique<TempDir>();
        std::filesystem::create_directories(dir->file("config"));
        qputenv("VELMORA_CONFIG_DIR", QByteArray::fromStdString(dir->file("config")));
        qputenv("VELMORA_STATE_DIR", QByteArray::fromStdString(dir->file("state")));
        dir->write("maps/ace.jpg", "jpg");
        dir->write("maps/mer.jpg", "jpg");
        dir->write("img/far.jpg", "jpg");
        WriteMap(*dir, "maps/ace.map", "ace", "ace.jpg");
        WriteMap(*dir, "maps/mer.map", "mer", "mer.jpg", "gt-ozi/mer.map");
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
        qunsetenv("VELMORA_STATE_DIR");
    }

    void undoTakesBackTheLastBatchThenTheOneBefore() {
        QAction* undo = form->MenuItem("mnuUndo");
        QVERIFY(undo);
        QCOMPARE(undo->shortcut(), QKeySequence(QKeySequence::Undo));
        QCOMPARE(qobject_cast<QMenu*>(undo->parent())->title().remove('&'), QString("Edit"));

        const auto start = maps();
        form->MenuItem("mnuExcludeMM")->trigger();
        QCOMPARE(host->BatchQuestions,
                 std::vector<std::string>{
                     "Exclude from moving map will change 3 maps. They can be undone with Edit > Undo."});
        const auto excluded = maps();
        QVERIFY(excluded != start);
        const QStringList log = AllLogLines(*form);
        QVERIFY(log.contains("Changed: 3, skipped: 0, failed: 0"));
        QVERIFY(log.last().startsWith("Journal: "));

        form->MenuItem("mnuMarkAll")->trigger();
        form->MenuItem("mnuDefaultBorders")->trigger();
        QVERIFY(maps() != excluded);

        undo->trigger();
        form->WaitForLoad();
        QCOMPARE(maps(), excluded);
        QVERIFY(AllLogLines(*form).contains("Changed: 3, skipped: 0, failed: 0"));

        undo->trigger();
        form->WaitForLoad();
        QCOMPARE(maps(), start);
        QCOMPARE(form->Model->rowCount(), 3);
        QVERIFY(host->Errors.empty());
    }

    void noChangesNothingAndTheBoxIsKept() {
        const auto start = maps();
        host->BatchAnswer = false;
        form->MenuItem("mnuExcludeMM")->trigger();
        QCOMPARE(maps(), start);
        QVERIFY(!std::filesystem::exists(dir->file("state/journal")));

        host->BatchAnswer = true;
        host->DontAskAgain = true;
        form->MenuItem("mnuExcludeMM")->trigger();
        QVERIFY(maps() != start);
        QCOMPARE(
            platform::IniFile(dir->file("config/vlm.ini")).ReadInteger("DontAskAgain", "mnuExcludeMM", 0), 1);

        form->MenuItem("mnuMarkAll")->trigger();
        form->MenuItem("mnuExcludeMM")->trigger();
        QCOMPARE(host->BatchQuestions.size(), std::size_t(2)); // not asked a third time
        form->MenuItem("mnuMarkAll")->trigger();
        form->MenuItem("mnuIncludeMM")->trigger();
        QCOMPARE(host->BatchQuestions.size(), std::size_t(3)); // another command still asks
    }
};

QTEST_MAIN(TestUndo)
#include "Undo_test.moc"
