#pragma once

// How a copy task ended, as a value: the panels show it with their texts, and the programs decide from
// it (exit codes, the image lines given back after a copy), never from what a panel shows.

#include <string>
#include <vector>

namespace tolva {

/// One failure of a task: the file it happened on (empty when it concerns no single file, such as
/// copy memory the system refused) and the reason as the log tells it.
struct TFailedFile {
    std::string Path;
    std::string Reason;

    bool operator==(const TFailedFile&) const = default;
};

struct TaskOutcome {
    enum class TResult { Done, Failed, Cancelled };

    TResult Result = TResult::Done;
    /// What failed, first failure first; empty unless Result is Failed.
    std::vector<TFailedFile> Failures;
    /// Copies that stand without something they should have kept (WarningLine texts), whatever the result.
    std::vector<std::string> Warnings;

    bool Done() const { return Result == TResult::Done; }
    bool Failed() const { return Result == TResult::Failed; }
    bool Cancelled() const { return Result == TResult::Cancelled; }
};

} // namespace tolva
