#pragma once

// The main window's host with its dialogs answered by the test: folder choices and Yes/No answers
// are taken from queues, error boxes are recorded. The status log stays the window's real memo.

#include "gui/catalogue/MainWindow.h"
#include "gui/catalogue/WindowHost.h"

#include <QPlainTextEdit>
#include <QStringList>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

class ScriptedHost : public velmora::TWindowHost {
public:
    using TWindowHost::TWindowHost;

    std::deque<std::optional<std::string>> Folders; // none left: the dialog is cancelled
    std::deque<bool> Answers;                       // none left: No
    std::vector<std::string> Questions;
    std::vector<std::string> Errors;
    std::vector<std::string> BatchQuestions; // the questions before write commands
    bool BatchAnswer = true;                 // their answer
    bool DontAskAgain = false;               // and the state of their "do not ask again" box

    std::optional<std::string> ChooseFolder(const std::string&, const std::string&) override {
        if (Folders.empty())
            return std::nullopt;
        auto folder = Folders.front();
        Folders.pop_front();
        return folder;
    }
    bool AskYesNo(const std::string& text) override {
        Questions.push_back(text);
        if (Answers.empty())
            return false;
        bool answer = Answers.front();
        Answers.pop_front();
        return answer;
    }
    void ShowError(const std::string& text) override { Errors.push_back(text); }
    bool ConfirmBatch(const std::string& text, bool& dontAskAgain) override {
        BatchQuestions.push_back(text);
        dontAskAgain = DontAskAgain;
        return BatchAnswer;
    }
};

/// Installs a scripted host in the window and returns it (owned by the window).
inline ScriptedHost& Script(velmora::TMainForm& form) {
    auto host = std::make_unique<ScriptedHost>(form.meRes, &form);
    ScriptedHost& ref = *host;
    form.SetHost(std::move(host));
    return ref;
}

/// The status log's lines, every one.
inline QStringList AllLogLines(const velmora::TMainForm& form) {
    QString text = form.meRes->toPlainText();
    return text.isEmpty() ? QStringList() : text.split('\n');
}

/// The status log's lines without the two with which a write command closes its journal batch (the summary
/// "Changed: ..." and "Journal: <batch>"), so that a command's own lines are compared as they stand.
inline QStringList LogLines(const velmora::TMainForm& form) {
    QStringList lines = AllLogLines(form);
    lines.removeIf([](const QString& l) { return l.startsWith("Changed: ") || l.startsWith("Journal: "); });
    return lines;
}

} // namespace testsupport
