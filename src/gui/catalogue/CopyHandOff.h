#pragma once

// The image copy handed to the copy engine: the pairs become validated and planned copy tasks, one
// progress panel per task in the window's panel column, run one after another; when a copy's last
// panel has ended, a background check counts the maps that now find their image, and only then is the
// copy reported complete and the list read again. Copies queued while another runs wait their turn.
//
// Every task of a copy is planned before anything is changed: a copy that cannot be planned leaves no
// panel and no rewritten map file behind. Each map keeps its former image line with the copy, so that a
// copy that ends cancelled or failed gives the line back to every map whose image did not arrive.

#include "operations/CommandBatch.h"
#include "operations/PlainCopies.h"

#include "engine/progress/ControllerList.h"
#include "engine/progress/TaskOutcome.h"
#include "engine/settings/EngineSettings.h"
#include "engine/tasks/TaskChain.h"

#include <QObject>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tolva {
class TController;
}

namespace velmora {

class TMainForm;

/// The message number of the window's removal of a finished panel (a queued call here).
constexpr int WM_REMOVE_PANEL = 0x0409;

/// One copy handed to the engine.
struct TVLMFileCopyTask {
    int32_t FirstId = -1; // TaskId of the copy's first panel
    int32_t LastId = -1;  // TaskId of the copy's last panel; -1 while the copy has no panel
    /// The map files marked at hand-off, in list order; emptied once the copy has completed.
    std::vector<std::string> MapList;
    /// Line 3 of each map of MapList as it was before the hand-off cut its directory.
    std::vector<std::string> FormerImageLines;
    std::string TaskDir; // the window's current directory at hand-off
    /// Whether every task of the copy that has ended so far completed; a task cancelled or failed, or
    /// a panel removed before it ran, clears it.
    bool AllDone = true;
    /// The journal batch of the command that handed the copy off, ended once the copy is over: the
    /// engine's files arrive after the command returned. None when the window keeps no journal.
    std::unique_ptr<TCommandBatch> Batch;
    /// The images the copy writes, kept before the engine may replace them.
    std::vector<std::string> Targets;
};
using TVLMTasks = std::vector<TVLMFileCopyTask>;

class TCopyHandOff : public QObject {
    Q_OBJECT
public:
    /// The engine's start-up: reads tolva.ini into Settings and creates the panel list over the window's
    /// panel column.
    explicit TCopyHandOff(TMainForm& form);
    /// Destroys the panels, stopping and waiting for their workers.
    ~TCopyHandOff() override;

    /// Hands the pairs to the engine: validates and plans every task, cuts the image directory from the
    /// marked map files, queues one panel per task and starts the first unless another copy runs.
    platform::Result<void> QueueCopyTask(const TImageCopyPairs& pairs);

    /// The engine's settings as read at start; every copy is validated and planned with them.
    tolva::EngineSettings Settings;
    /// Every copy handed over in this run; element k is copy number k.
    TVLMTasks VLMTasks;
    tolva::TControllerList ControllerList;

    // The panels' events.
    void ControllerTaskEnd(tolva::TController& panel, const tolva::TaskOutcome& outcome);
    void ControllerButtonClick(tolva::TController& panel);
    void ControllerLogMessage(const std::string& text);
    void ControllerListEmpty();

    // The window's handlers of its posted messages.
    void RemovePanel(int32_t taskId);                 // WM_REMOVE_PANEL
    void MapCheckDone(int taskIndex, int foundCount); // WM_MAPCHECK_DONE

private:
    /// A task of copy k has ended, or its waiting panel was removed: starts the copy's next panel, or
    /// after its last one the map check that completes the copy.
    void TaskDone(int32_t taskId, int k);
    /// Starts the panel that follows taskId. A panel removed while it waited counts as a task that
    /// ended at once, so that its copy still completes and the copies queued after it still start.
    void StartAfter(int32_t taskId) { chain_.StartAfter(taskId); }
    void PostRemovePanel(int32_t taskId);
    /// Keeps the panel column's content as tall as the stacked panels, so that it scrolls.
    void FitColumn();
    /// Ends the copy: what the engine wrote recorded, the former image lines given back unless complete,
    /// the batch ended.
    void EndCopy(TVLMFileCopyTask& copy, ICommandHost& host, bool complete);

    TMainForm& form_;
    /// Passes over the panels removed before they started; tagged with their copy's number.
    tolva::TTaskChain chain_{ControllerList};
    /// Lets the map check's thread reach this object only while it exists.
    std::shared_ptr<TCopyHandOff*> self_;
};

} // namespace velmora
