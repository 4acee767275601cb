#pragma once

// One copy task run from the console: the same panel logic that drives a progress panel, its messages
// drained on the main thread, its view turned into one progress line and its log lines printed.

#include <cstdio>
#include <string>
#include <vector>

#include "engine/progress/TaskOutcome.h"
#include "engine/tasks/CopyTask.h"

namespace tolvacopy {

/// Whether Ctrl+C (or another stop from outside, platform::InstallStopHandler) has come since
/// InstallInterruptHandler; the task loop then does what the panel's cancel button does.
bool Interrupted();

/// Makes Ctrl+C ask for a clean cancel instead of ending the program, and SIGTERM (kill, a system
/// shutting down) and SIGHUP (a closed terminal) as well: each would otherwise end the program with
/// a file half-written.
void InstallInterruptHandler();

/// Runs the task to its end and gives how it ended. progress: draw a progress line on stderr (a
/// terminal). The panel's log lines go to log; when lines is given, those that say something (not the
/// "." that opens a stop report, not an empty diagnostic) go there too, so that a failure can be told
/// on stderr as well.
tolva::TaskOutcome RunTask(const tolva::TFileCopyTask& task, bool progress, std::FILE* log,
                           std::vector<std::string>* lines = nullptr);

} // namespace tolvacopy
