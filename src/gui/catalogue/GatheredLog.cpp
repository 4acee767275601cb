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

bool TGatheredLog::AskYesNo(const std::string& text) {
    Flush();
    return TForwardingHost::AskYesNo(text);
}

std::optional<std::string> TGatheredLog::ChooseFolder(const std::string& caption,
                                                      const std::string& startDir) {
    Flush();
    return TForwardingHost::ChooseFolder(caption, startDir);
}

bool TGatheredLog::ConfirmOutsideFiles(const std::string& question, const std::vector<std::string>& files) {
    Flush();
    return TForwardingHost::ConfirmOutsideFiles(question, files);
}

bool TGatheredLog::KeepWaiting(const std::string& dir, const std::string& holder, int64_t waitedMs) {
    Flush();
    return TForwardingHost::KeepWaiting(dir, holder, waitedMs);
}

} // namespace velmora
