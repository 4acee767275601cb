#pragma once

// One run of a write command as the front ends see it: the journal batch it writes, and the summary it ends
// with (what it changed, skipped and failed). velmora-cli and the window share it.

#include "operations/CommandHost.h"
#include "operations/Journal.h"

#include <string>

namespace velmora {

/// The settings section (of vlm.ini) whose keys, the menu items' names, mark the commands the window no
/// longer asks about.
inline constexpr const char* DontAskSection = "DontAskAgain";

/// The question before a write command on more than one map: "Default borders will change 1 240 maps.
/// They can be undone with Edit > Undo." (thousands set apart by a blank).
std::string BatchQuestion(const std::string& command, int maps);

class TCommandBatch {
public:
    /// A batch of command in the journal folder; with keep false nothing is written and the changes are only
    /// counted.
    TCommandBatch(const std::string& command, bool keep);

    TJournal& Journal() { return journal_; }
    /// A file failed or was refused (the host's Failed was called).
    void Failed() { ++failures_; }

    /// Ends the batch. With summary, logs "Changed: N, skipped: N, failed: N" over the marked maps the
    /// command ran on, when it changed or failed anything, then "Journal: <batch>" where one was written. A
    /// journal that could not be written is a failure named to host.
    void End(ICommandHost& host, int marked, bool summary = true);

private:
    TJournal journal_;
    int failures_ = 0;
};

} // namespace velmora
