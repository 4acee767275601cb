#include "operations/CommandBatch.h"

#include "operations/Undo.h"
#include "platform/AppPaths.h"

#include <algorithm>

namespace velmora {

std::string BatchQuestion(const std::string& command, int maps) {
    const std::string digits = std::to_string(maps);
    std::string number;
    for (size_t i = 0; i < digits.size(); ++i) {
        const size_t left = digits.size() - i; // digits from this one to the end
        if (i > 0 && left % 3 == 0 && digits[i - 1] != '-')
            number += ' ';
        number += digits[i];
    }
    return command + " will change " + number + " maps. They can be undone with Edit > Undo.";
}

TCommandBatch::TCommandBatch(const std::string& command, bool keep)
    : journal_(JournalFolder(), command, ReadJournalLimits(platform::SettingsFilePath("vlm.ini")), keep) {}

void TCommandBatch::End(ICommandHost& host, int marked, bool summary) {
    journal_.Finish();
    if (!journal_.Outcome())
        host.Failed(JournalFolder(), "the journal could not be written: " + journal_.Outcome().error().Text);
    // A run that changed nothing and met no failure (a question answered No) stays quiet.
    const int changed = journal_.Changes();
    if (summary && changed + failures_ > 0) {
        host.Log(SummaryLine(changed, std::max(0, marked - changed - failures_), failures_));
    }
    if (!journal_.Batch().empty())
        host.Log("Journal: " + journal_.Batch());
}

} // namespace velmora
