// tolva-panels-demo [--auto-quit] [--grab PNG] [SOURCE_DIR DEST_DIR]
//
// Copies every file below SOURCE_DIR into DEST_DIR (keeping the tree) with the copy engine and shows
// one progress panel per task in a column, as the main window does. Without folders it makes a
// temporary folder of random files (many small, a few large) and copies it beside itself.
// --auto-quit closes the window once the last task has ended; the exit code is then 0 only when every
// task completed. --grab saves a picture of the window shortly after the start. Closing the window
// while a copy runs cancels it and waits for the workers.

#include "ProgramArgs.h"
#include "engine/planning/Planning.h"
#include "engine/progress/ControllerList.h"
#include "engine/settings/EngineSettings.h"
#include "engine/tasks/TaskChain.h"
#include "engine/tasks/Validation.h"
#include "gui/panels/SimpleController.h"
#include "gui/panels/ThreadController.h"
#include "platform/AppPaths.h"

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Random files: 200 small ones in a few folders and three large ones.
void MakeSampleTree(const QString& root) {
    auto write = [](const QString& path, qint64 size) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return;
        QByteArray chunk(1 << 20, Qt::Uninitialized);
        while (size > 0) {
            const qint64 n = std::min<qint64>(size, chunk.size());
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(chunk.data()), chunk.size() / 4);
            f.write(chunk.constData(), n);
            size -= n;
        }
    };
    for (int d = 0; d < 4; ++d) {
        const QString dir = root + QString("/part%1").arg(d);
        QDir().mkpath(dir);
        for (int i = 0; i < 50; ++i)
            write(dir + QString("/small%1.bin").arg(i), 1024 + QRandomGenerator::global()->bounded(60000));
    }
    for (int i = 0; i < 3; ++i)
        write(root + QString("/large%1.bin").arg(i), qint64(16 + 8 * i) << 20);
}

class DemoWindow : public QWidget {
public:
    DemoWindow(bool autoQuit, const tolva::EngineSettings& settings)
        : autoQuit_(autoQuit), settings_(settings) {
        auto* row = new QHBoxLayout(this);
        log_ = new QPlainTextEdit;
        log_->setReadOnly(true);
        area_ = new QScrollArea;
        column_ = new QWidget;
        column_->resize(320, 10);
        area_->setWidget(column_);
        area_->setFixedWidth(340);
        row->addWidget(log_, 1);
        row->addWidget(area_);
        resize(900, 520);
        setWindowTitle("Tolva panels");
        list_.OnEmpty = [this](tolva::TControllerList&) {
            if (autoQuit_)
                QTimer::singleShot(0, qApp, [this] { qApp->exit(failures_ == 0 ? 0 : 1); });
        };
    }

    void Log(const QString& line) { log_->appendPlainText(line); }

    // Validates and plans the pairs, makes one panel per task and starts the first.
    bool Queue(const std::vector<std::string>& sources, const std::vector<std::string>& dests) {
        tolva::TValidation validation;
        validation.Sources = sources;
        validation.Dests = dests;
        validation.Settings = settings_;
        const tolva::TValidated validated = tolva::ValidateFileLists(validation);
        if (!validated.Ok) {
            Log("Could not create file copy task. Stopped.");
            Log(QString::fromStdString(validated.Error));
            return false;
        }
        std::vector<std::string> report;
        const int32_t first = list_.LastTaskId() + 1;
        for (auto task : validated.Tasks) {
            if (!tolva::BuildProfile(task, report)) {
                Log("Could not build file copy profile. Stopped.");
                for (const auto& l : report)
                    Log(QString::fromStdString(l));
                return false;
            }
            std::unique_ptr<tolva::TController> panel;
            if (task.SmallFiles)
                panel = std::make_unique<tolva::TSimpleController>(column_, QPoint(0, 0));
            else
                panel = std::make_unique<tolva::TThreadController>(column_, QPoint(0, 0));
            task.TaskId = list_.LastTaskId() + 1;
            panel->SetTask(task);
            panel->SetCaption("Task 0");
            panel->OnLogMessage = [this](const std::string& s) { Log(QString::fromStdString(s)); };
            panel->OnTaskEnd = [this](tolva::TController& p, const tolva::TaskOutcome& outcome) {
                if (!outcome.Done())
                    ++failures_;
                const int32_t id = p.GetTask().TaskId;
                Log(QString("Task %1 ended.").arg(id));
                chain_.StartAfter(id);
                QTimer::singleShot(0, this, [this, id] { Remove(id); });
            };
            panel->OnButtonClick = [this](tolva::TController& p) {
                const int s = p.GetState();
                const int32_t id = p.GetTask().TaskId;
                if (s == tolva::psWaiting)
                    chain_.RemovedWhileWaiting(id);
                if (s == tolva::psWaiting || s == tolva::psFinished)
                    QTimer::singleShot(0, this, [this, id] { Remove(id); });
            };
            list_.Add(std::move(panel));
        }
        for (const auto& l : report)
            Log(QString::fromStdString(l));
        column_->resize(column_->width(), std::max(list_.NextTop(), 10));
        list_.StartTask(first);
        return true;
    }

private:
    void Remove(int32_t id) {
        list_.Remove(id);
        column_->resize(column_->width(), std::max(list_.NextTop(), 10));
    }

    bool autoQuit_;
    const tolva::EngineSettings settings_;
    int failures_ = 0;
    QPlainTextEdit* log_;
    QScrollArea* area_;
    QWidget* column_;
    tolva::TControllerList list_;
    tolva::TTaskChain chain_{list_};
};

velmora::args::TProgram Program() {
    velmora::args::TProgram p;
    p.Name = "tolva-panels-demo";
    p.Usage = "tolva-panels-demo [--auto-quit] [--grab PNG] [SOURCE_DIR DEST_DIR]";
    p.About = "Copies every file below SOURCE_DIR into DEST_DIR (keeping the tree) with the copy engine and\n"
              "shows one progress panel per task, as the main window does. Without folders it copies a\n"
              "temporary folder of random files.";
    p.Options = {
        {"--auto-quit", "", "", "close once the last task has ended; exit code 0 only when all completed"},
        {"--grab", "", "PNG", "save a picture of the window shortly after the start"}};
    p.PassedOn = velmora::args::QtOptions();
    return p;
}

} // namespace

int main(int argc, char** argv) {
    const velmora::args::TProgram program = Program();
    velmora::args::TArgs given;
    if (auto exit = ParseProgramArgs(program, {argv + 1, argv + argc}, given))
        return *exit;
    if (given.Positional.size() != 0 && given.Positional.size() != 2)
        return velmora::args::ReportUsageError(program, "give both SOURCE_DIR and DEST_DIR, or neither");
    QApplication app(argc, argv);
    QStringList args;
    for (const auto& a : given.Positional)
        args << QString::fromLocal8Bit(a.c_str());
    const bool autoQuit = given.Has("--auto-quit");
    const QString grab = QString::fromLocal8Bit(given.Value("--grab").c_str());
    const tolva::EngineSettings settings = tolva::ReadTolvaSettings(platform::SettingsFilePath("tolva.ini"));

    QTemporaryDir temp;
    QString source, dest;
    if (args.isEmpty()) {
        if (!temp.isValid())
            return 1;
        source = temp.path() + "/source";
        dest = temp.path() + "/copy";
        MakeSampleTree(source);
    } else {
        source = QDir(args[0]).absolutePath();
        dest = QDir(args[1]).absolutePath();
    }

    std::vector<std::string> sources, dests;
    QDirIterator it(source, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        sources.push_back(file.toStdString());
        dests.push_back((dest + file.mid(source.size())).toStdString());
    }

    DemoWindow window(autoQuit, settings);
    window.show();
    if (!grab.isEmpty())
        QTimer::singleShot(150, &window, [&window, grab] { window.grab().save(grab); });
    window.Log(QString("Copying %1 files from %2 to %3").arg(sources.size()).arg(source, dest));
    if (sources.empty() || !window.Queue(sources, dests))
        return autoQuit ? 1 : app.exec();
    return app.exec();
}
