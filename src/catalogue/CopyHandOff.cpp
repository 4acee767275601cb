#include "catalogue/CopyHandOff.h"

#include "catalogue/MainFormUnti.h"
#include "catalogue/VLMGlobalVars.h"
#include "engine/FilesUtils.h"
#include "engine/Planning.h"
#include "engine/TolvaGlobalVars.h"
#include "engine/panels/SimpleController.h"
#include "engine/panels/ThreadController.h"
#include "mapfiles/MapSave.h"
#include "mapfiles/Utils.h"
#include "operations/CheckMapsThread.h"
#include "operations/FieldEdits.h"
#include "operations/RowReload.h"
#include "platform/AppPaths.h"
#include "platform/Files.h"

#include <QCoreApplication>
#include <QScrollArea>
#include <QScrollBar>

#include <exception>
#include <filesystem>

namespace velmora {
namespace {

constexpr int ImageLine = 2; // the third line of a map file names its image

// The panel's copy number, shown in its caption and used by the chain.
constexpr const char* CopyIndexProperty = "Tag";

// Whether line 3 of the map file names a file that lies next to the map file.
bool ImageIsNextToMap(const std::string& mapFile, mapfiles::TLines& lines) {
    std::string bytes;
    if (!platform::ReadWholeFile(mapFile, bytes).Ok())
        return false;
    lines = mapfiles::SplitLines(bytes);
    if (lines.size() <= ImageLine)
        return false;
    const std::string name = mapfiles::ExtractImageName(lines[ImageLine]);
    if (name.empty())
        return false;
    return platform::IsRegularFile((std::filesystem::path(mapFile).parent_path() / name).string());
}

} // namespace

TCopyHandOff::TCopyHandOff(TMainForm& form) : form_(form), self_(std::make_shared<TCopyHandOff*>(this)) {
    tolva::ReadTolvaSettings(platform::SettingsFilePath("tolva.ini"));
    ControllerList.OnEmpty = [this](tolva::TControllerList&) { ControllerListEmpty(); };
}

TCopyHandOff::~TCopyHandOff() {
    *self_ = nullptr;
}

void TCopyHandOff::QueueCopyTask(const TImageCopyPairs& pairs) {
    ICommandHost& host = form_.Host();
    // The engine's lists are program-wide; they hold these pairs only while the copy is handed over.
    struct TReleaseLists {
        ~TReleaseLists() {
            tolva::InputFiles = {};
            tolva::OutputFiles = {};
        }
    } release;
    tolva::InputFiles.Files = pairs.Sources;
    tolva::OutputFiles.Files = pairs.Targets;

    // Files below ctDontLessThan form a task of their own.
    tolva::NoSmallFilesTask = false;
    if (!tolva::ValidateFileLists()) {
        host.Log("Could not create file copy task. Stopped.");
        host.Log(tolva::ValidationError);
        return;
    }

    // Every task is planned before any map file changes or any panel appears: a copy that cannot be
    // planned must not leave maps naming images that will never come.
    std::vector<tolva::TFileCopyTask> tasks = tolva::CopyTasks;
    std::vector<std::string> report; // shared by the copy's tasks, never cleared between them
    for (auto& task : tasks) {
        if (!tolva::BuildProfile(task, report)) {
            host.Log("Could not build file copy profile. Stopped.");
            for (const auto& line : report)
                host.Log(line);
            return;
        }
    }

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
            panel->OnTaskEnd = [this](tolva::TController& p) { ControllerTaskEnd(p); };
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
    std::vector<TMapRow*> cut;
    try {
        for (auto& row : form_.Rows) {
            if (!row->Checked)
                continue;
            const std::string former =
                row->Data.Lines.size() > ImageLine ? row->Data.Lines[ImageLine] : std::string();
            RemoveImagePath(*row);
            cut.push_back(row.get());
            copy.MapList.push_back(row->Data.MapFileName);
            copy.FormerImageLines.push_back(former);
        }
    } catch (...) {
        // A map file that cannot be written: the ones already cut get their line back and nothing runs.
        for (std::size_t i = 0; i < cut.size(); ++i) {
            cut[i]->Data.Lines[ImageLine] = copy.FormerImageLines[i];
            try {
                mapfiles::SaveMapLines(cut[i]->Data.Lines, cut[i]->Data.MapFileName);
            } catch (const std::exception& e) {
                host.Log(e.what());
            }
        }
        dropNewPanels();
        throw;
    }

    copy.LastId = ControllerList.LastTaskId();
    VLMTasks.push_back(std::move(copy));
    form_.sbContainer->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ControllerList.StartTask(VLMTasks[static_cast<std::size_t>(k)].FirstId);
    ListChanged = false;
}

void TCopyHandOff::ControllerTaskEnd(tolva::TController& panel) {
    const int32_t id = panel.GetTaskId();
    const int k = panel.property(CopyIndexProperty).toInt();
    const TVLMFileCopyTask& copy = VLMTasks.at(static_cast<std::size_t>(k));
    if (id == copy.LastId) {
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
    } else {
        ControllerList.StartNext(id);
    }
    PostRemovePanel(id);
}

void TCopyHandOff::ControllerButtonClick(tolva::TController& panel) {
    const int state = panel.GetState();
    if (state == tolva::psWaiting || state == tolva::psFinished)
        PostRemovePanel(panel.GetTaskId());
}

void TCopyHandOff::ControllerLogMessage(const std::string& text) {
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
    ControllerList.StartNext(copy.LastId);
    form_.Host().Log("File copy task " + std::to_string(taskIndex) + " (" + copy.TaskDir + ")  completed. " +
                     std::to_string(foundCount) + " of " + std::to_string(copy.MapList.size()) + " ok.");
    try {
        RestoreImageLines(copy);
    } catch (const std::exception& e) {
        form_.Host().Log(e.what());
    }
    copy.MapList.clear();
    copy.MapList.shrink_to_fit();
    copy.FormerImageLines.clear();
    copy.FormerImageLines.shrink_to_fit();
    if (!ListChanged) {
        for (auto& row : form_.Rows) {
            try {
                ReloadRow(*row);
            } catch (const std::exception& e) {
                form_.Host().Log(e.what());
            }
        }
        form_.Model->RowsChanged();
    }
}

void TCopyHandOff::RestoreImageLines(const TVLMFileCopyTask& copy) {
    for (std::size_t i = 0; i < copy.MapList.size() && i < copy.FormerImageLines.size(); ++i) {
        const std::string& mapFile = copy.MapList[i];
        mapfiles::TLines lines;
        if (ImageIsNextToMap(mapFile, lines) || lines.size() <= ImageLine)
            continue;
        if (lines[ImageLine] == copy.FormerImageLines[i])
            continue;
        lines[ImageLine] = copy.FormerImageLines[i];
        mapfiles::SaveMapLines(lines, mapFile);
        form_.Host().Log(mapFile + " - image path restored");
    }
}

void TCopyHandOff::FitColumn() {
    QWidget* column = form_.sbContainer->widget();
    column->setMinimumHeight(ControllerList.NextTop());
}

} // namespace velmora
