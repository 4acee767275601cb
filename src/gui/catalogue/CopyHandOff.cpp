#include "gui/catalogue/CopyHandOff.h"

#include "engine/settings/EngineSettings.h"
#include "gui/catalogue/MainWindow.h"
#include "gui/panels/SimpleController.h"
#include "gui/panels/ThreadController.h"
#include "operations/CheckMapsThread.h"
#include "operations/EngineCopy.h"
#include "operations/MapListLoad.h"
#include "platform/AppPaths.h"

#include <QCoreApplication>
#include <QScrollArea>
#include <QScrollBar>

#include <cstdio>
#include <exception>

namespace velmora {
namespace {

// The panel's copy number, shown in its caption and used by the chain.
constexpr const char* CopyIndexProperty = "Tag";

// Where the lines of a closing window go.
class TStderrHost : public ICommandHost {
public:
    void Log(const std::string& line) override { std::fprintf(stderr, "%s\n", line.c_str()); }
    bool AskYesNo(const std::string&) override { return false; }
    std::optional<std::string> ChooseFolder(const std::string&, const std::string&) override { return {}; }
};

} // namespace

TCopyHandOff::TCopyHandOff(TMainForm& form)
    : Settings(tolva::ReadTolvaSettings(platform::SettingsFilePath("tolva.ini"))), form_(form),
      self_(std::make_shared<TCopyHandOff*>(this)) {
    ControllerList.OnEmpty = [this](tolva::TControllerList&) { ControllerListEmpty(); };
    chain_.OnPassedOver = [this](int32_t taskId, int k) {
        // A panel removed before it ran copied nothing.
        VLMTasks.at(static_cast<std::size_t>(k)).AllDone = false;
        TaskDone(taskId, k);
    };
}

TCopyHandOff::~TCopyHandOff() {
    *self_ = nullptr;
    // The window is closing: the panels go first, which stops their workers; then every copy that never
    // completed gives the former image line back to its maps whose image did not arrive. The window's log
    // is gone by now, so the lines go to standard error.
    ControllerList.OnEmpty = nullptr;
    while (ControllerList.Count() > 0)
        ControllerList.Remove(ControllerList.Panel(ControllerList.Count() - 1)->GetTaskId());
    TStderrHost stderrHost;
    for (auto& copy : VLMTasks) {
        try {
            EndCopy(copy, stderrHost, false);
        } catch (const std::exception& e) {
            stderrHost.Log(e.what());
        }
    }
}

platform::Result<void> TCopyHandOff::QueueCopyTask(const TImageCopyPairs& pairs) {
    TWindowHost& host = form_.Host();
    std::vector<tolva::TFileCopyTask> tasks;
    if (!PlanImageCopy(pairs, Settings, tasks, host))
        return {};
    if (auto kept = KeepEngineTargets(pairs.Targets, host); !kept)
        return kept.error();

    const int k = static_cast<int>(VLMTasks.size());
    TVLMFileCopyTask copy;
    copy.FirstId = ControllerList.LastTaskId() + 1;
    copy.TaskDir = form_.CurrentDir;

    form_.ShowTaskPanels();
    QWidget* column = form_.sbContainer->widget();
    form_.sbContainer->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const int countBefore = ControllerList.Count();
    auto dropNewPanels = [&] {
        while (ControllerList.Count() > countBefore)
            ControllerList.Remove(ControllerList.Panel(ControllerList.Count() - 1)->GetTaskId());
        form_.sbContainer->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        FitColumn();
    };
    try {
        for (auto& task : tasks) {
            std::unique_ptr<tolva::TController> panel;
            if (task.SmallFiles)
                panel = std::make_unique<tolva::TSimpleController>(column, QPoint(0, 0));
            else
                panel = std::make_unique<tolva::TThreadController>(column, QPoint(0, 0));
            task.TaskId = ControllerList.LastTaskId() + 1;
            panel->SetTask(task);
            panel->SetCaption("Task " + std::to_string(k));
            panel->OnTaskEnd = [this](tolva::TController& p, const tolva::TaskOutcome& outcome) {
                ControllerTaskEnd(p, outcome);
            };
            panel->OnLogMessage = [this](const std::string& text) { ControllerLogMessage(text); };
            panel->OnButtonClick = [this](tolva::TController& p) { ControllerButtonClick(p); };
            panel->setProperty(CopyIndexProperty, k);
            panel->show();
            ControllerList.Add(std::move(panel));
        }
    } catch (...) {
        // A panel that cannot be built (its layout file unreadable) ends the command before any map
        // file has changed.
        dropNewPanels();
        throw;
    }
    FitColumn();

    // Only now do the marked map files lose their image directory; each keeps its former line with the
    // copy in case its image never arrives.
    platform::Result<TCutImageLines> cut = CutImageLines(form_.Rows, host);
    if (!cut) {
        dropNewPanels();
        return cut.error();
    }
    copy.MapList = std::move(cut.value().MapList);
    copy.FormerImageLines = std::move(cut.value().FormerImageLines);
    copy.Targets = pairs.Targets;
    copy.Batch = host.TakeBatch();

    copy.LastId = ControllerList.LastTaskId();
    VLMTasks.push_back(std::move(copy));
    form_.sbContainer->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ControllerList.StartTask(VLMTasks[static_cast<std::size_t>(k)].FirstId);
    form_.ListChanged = false;
    return {};
}

void TCopyHandOff::ControllerTaskEnd(tolva::TController& panel, const tolva::TaskOutcome& outcome) {
    const int32_t id = panel.GetTaskId();
    const int k = panel.property(CopyIndexProperty).toInt();
    if (!outcome.Done())
        VLMTasks.at(static_cast<std::size_t>(k)).AllDone = false;
    TaskDone(id, k);
    PostRemovePanel(id);
}

void TCopyHandOff::TaskDone(int32_t taskId, int k) {
    const TVLMFileCopyTask& copy = VLMTasks.at(static_cast<std::size_t>(k));
    if (taskId != copy.LastId) {
        StartAfter(taskId);
        return;
    }
    std::weak_ptr<TCopyHandOff*> self = self_;
    TCheckMapsThread::Start(copy.MapList, k, [self](int taskIndex, int found) {
        // On the checking thread: hand the result to the main thread as the window's message.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, taskIndex, found] {
                if (auto s = self.lock(); s && *s)
                    (*s)->MapCheckDone(taskIndex, found);
            },
            Qt::QueuedConnection);
    });
}

void TCopyHandOff::ControllerButtonClick(tolva::TController& panel) {
    const int state = panel.GetState();
    if (state == tolva::psWaiting)
        chain_.RemovedWhileWaiting(panel.GetTaskId(), panel.property(CopyIndexProperty).toInt());
    if (state == tolva::psWaiting || state == tolva::psFinished)
        PostRemovePanel(panel.GetTaskId());
}

void TCopyHandOff::ControllerLogMessage(const std::string& text) {
    // A panel marks the stop of its copier with a line of its own holding only "."; the lines after
    // it say what happened, so in the window's log it would stand alone with nothing to say.
    if (text == ".")
        return;
    // The line is shown at the next turn of the event loop; running other events here could remove
    // the very panel whose event is still on the stack.
    form_.Host().Log(text);
}

void TCopyHandOff::ControllerListEmpty() {
    form_.HideTaskPanels();
}

void TCopyHandOff::PostRemovePanel(int32_t taskId) {
    // A panel is never removed inside its own event: the removal runs once that event has returned.
    QMetaObject::invokeMethod(
        this, [this, taskId] { RemovePanel(taskId); }, Qt::QueuedConnection);
}

void TCopyHandOff::RemovePanel(int32_t taskId) {
    ControllerList.Remove(taskId);
    FitColumn();
}

void TCopyHandOff::MapCheckDone(int taskIndex, int foundCount) {
    if (taskIndex < 0 || static_cast<std::size_t>(taskIndex) >= VLMTasks.size())
        return;
    TVLMFileCopyTask& copy = VLMTasks[static_cast<std::size_t>(taskIndex)];
    StartAfter(copy.LastId);
    form_.Host().Log(CopyCompletionLine(taskIndex, copy.TaskDir, foundCount, copy.MapList.size()));
    // A copy whose every task completed and whose every map found its image has nothing to give back;
    // otherwise each map whose image did not arrive gets its former line again.
    const bool complete = copy.AllDone && foundCount == static_cast<int>(copy.MapList.size());
    EndCopy(copy, form_.Host(), complete);
    if (!form_.ListChanged) {
        RereadRows(form_.Rows, false, form_.Host());
        form_.Model->RowsChanged();
    }
}

void TCopyHandOff::EndCopy(TVLMFileCopyTask& copy, ICommandHost& host, bool complete) {
    // What the engine wrote and the image lines given back go into the batch of the command that handed
    // the copy off, which ends here with its summary.
    TBatchHost batchHost(host, copy.Batch ? &copy.Batch->Journal() : nullptr);
    RecordEngineTargets(copy.Targets, batchHost);
    if (!complete)
        RestoreImageLines({copy.MapList, copy.FormerImageLines}, batchHost);
    if (copy.Batch) {
        copy.Batch->End(host, static_cast<int>(copy.MapList.size()));
        copy.Batch.reset();
    }
    copy.MapList.clear();
    copy.MapList.shrink_to_fit();
    copy.FormerImageLines.clear();
    copy.FormerImageLines.shrink_to_fit();
    copy.Targets.clear();
    copy.Targets.shrink_to_fit();
}

void TCopyHandOff::FitColumn() {
    QWidget* column = form_.sbContainer->widget();
    column->setMinimumHeight(ControllerList.NextTop());
}

} // namespace velmora
