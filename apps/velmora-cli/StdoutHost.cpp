#include "StdoutHost.h"

#include "platform/LineText.h"

#include <cstdio>

namespace velmora::cli {

void StdoutHost::Log(const std::string& line) {
    const std::string readable = platform::ReadableText(line);
    std::fwrite(readable.data(), 1, readable.size(), stdout);
    std::fputc('\n', stdout);
    // A run that is interrupted must still have said what it did.
    std::fflush(stdout);
}

bool StdoutHost::AskYesNo(const std::string& text) {
    // The question goes to standard error so that standard output keeps only the log lines.
    std::fflush(stdout);
    std::fprintf(stderr, "%s %s\n", text.c_str(),
                 answerYes_ ? "Yes (--yes)" : "No (give --yes to answer Yes)");
    // The command does not do what it was asked to: that is no success.
    failed_ = failed_ || !answerYes_;
    return answerYes_;
}

std::optional<std::string> StdoutHost::ChooseFolder(const std::string&, const std::string&) {
    return std::nullopt; // commands that need a folder take it from the command line
}

void StdoutHost::Failed(const std::string& path, const std::string& reason) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", platform::ReadableText(path).c_str(),
                 platform::ReadableText(reason).c_str());
    failed_ = true;
    if (batch_)
        batch_->Failed();
}

bool StdoutHost::ConfirmOutsideFiles(const std::string& question, const std::vector<std::string>& files) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s %s\n", question.c_str(),
                 outsideFiles_ ? "Yes (--outside-images)" : "No (give --outside-images to answer Yes)");
    for (const auto& f : files)
        std::fprintf(stderr, "  %s\n", f.c_str());
    return outsideFiles_;
}

bool StdoutHost::KeepWaiting(const std::string& dir, const std::string& holder, int64_t waitedMs) {
    if (waitedMs < waitMs_)
        return true;
    Failed(dir,
           "held by " + holder + " for over " + std::to_string(waitMs_ / 1000) + " s (--wait); not changed");
    return false;
}

void StdoutHost::UseJournal(const std::string& command, bool keep) {
    batch_ = std::make_unique<TCommandBatch>(command, keep);
}

void StdoutHost::EndBatch(int marked, bool summary) {
    if (batch_)
        batch_->End(*this, marked, summary);
}

} // namespace velmora::cli
