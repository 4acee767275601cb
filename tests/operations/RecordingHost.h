#pragma once

// A command host for tests: keeps the log lines and the questions, answers questions and folder dialogs from
// what the test set beforehand.

#include "operations/CommandHost.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

class RecordingHost : public velmora::ICommandHost {
public:
    std::vector<std::string> Lines;                 // the status log, one entry per line
    std::vector<std::string> Questions;             // every Yes/No question asked, in order
    bool Answer = false;                            // the answer to every question
    std::deque<std::optional<std::string>> Folders; // answers of the folder dialog; none left = cancel
    std::vector<std::string> FolderCaptions;
    std::vector<std::string> FailedPaths; // every path reported as failed, in order

    void Log(const std::string& line) override { Lines.push_back(line); }
    bool AskYesNo(const std::string& text) override {
        Questions.push_back(text);
        return Answer;
    }
    std::optional<std::string> ChooseFolder(const std::string& caption, const std::string&) override {
        FolderCaptions.push_back(caption);
        if (Folders.empty())
            return std::nullopt;
        auto folder = Folders.front();
        Folders.pop_front();
        return folder;
    }
    void Failed(const std::string& path, const std::string&) override { FailedPaths.push_back(path); }
};

} // namespace testsupport
