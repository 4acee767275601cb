#include "gui/catalogue/GatheredLog.h"

namespace velmora {

TGatheredLog::~TGatheredLog() {
    Flush();
}

void TGatheredLog::Log(const std::string& line) {
    lines_.push_back(line);
}

void TGatheredLog::Flush() {
    host_.LogLines(lines_);
    lines_.clear();
}

// A question comes after the lines before it.

bool TGatheredLog::AskYesNo(const std::string& text) {
    Flush();
    return host_.AskYesNo(text);
}

std::optional<std::string> TGatheredLog::ChooseFolder(const std::string& caption,
                                                      const std::string& startDir) {
    Flush();
    return host_.ChooseFolder(caption, startDir);
}

bool TGatheredLog::ConfirmOutsideFiles(const std::string& question, const std::vector<std::string>& files) {
    Flush();
    return host_.ConfirmOutsideFiles(question, files);
}

bool TGatheredLog::KeepWaiting(const std::string& dir, const std::string& holder, int64_t waitedMs) {
    Flush();
    return host_.KeepWaiting(dir, holder, waitedMs);
}

void TGatheredLog::Failed(const std::string& path, const std::string& reason) {
    host_.Failed(path, reason);
}

void TGatheredLog::WaitOver() {
    host_.WaitOver();
}

std::vector<std::string> TGatheredLog::FoldersBeingProcessed() const {
    return host_.FoldersBeingProcessed();
}

TJournal* TGatheredLog::Journal() {
    return host_.Journal();
}

} // namespace velmora
