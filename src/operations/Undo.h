#pragma once

// Undoing a batch of the journal: every file the batch changed gets back its bytes and attributes, every
// file it moved its old name, and every file it made goes, as long as each is still what the batch left.
// A file changed since is left as it is and named. The undo is a batch of its own, so that it can be undone
// in turn.

#include "operations/CommandHost.h"
#include "operations/JournalStore.h"

#include <optional>
#include <string>
#include <vector>

namespace velmora {

struct TUndoSummary {
    int Changed = 0; // files given back, moved back or removed
    int Skipped = 0; // files already as they were before the batch
    int Failed = 0;  // files changed since the batch, or that could not be given back
};

/// The batch that Undo takes when none is named: the newest that is not undone and undoes no other one.
std::optional<TBatch> LastUndoableBatch(const std::vector<TBatch>& batches);

/// Undoes the batch, reaching its files through the folders its manifest names, locked as a write command
/// locks them. Logs a line per file ("<file> - undone", "<file> - not undone: <reason>") and the summary;
/// every file not undone is reported to host.Failed. The host's journal (when it keeps one) records the
/// undo as a batch of its own. An error when the batch cannot be read at all.
platform::Result<TUndoSummary> UndoBatch(const TBatch& batch, const std::vector<TBatch>& batches,
                                         ICommandHost& host);

/// "Changed: 3, skipped: 0, failed: 1": the summary line of a batch.
std::string SummaryLine(int changed, int skipped, int failed);

} // namespace velmora
