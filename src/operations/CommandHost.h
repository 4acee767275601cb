#pragma once

// What a map command needs from its front end: the status log and the questions it asks.
// The main window answers with its memo and dialogs, velmora-cli with standard output and --yes,
// tests with recorded answers.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

class TJournal;

class ICommandHost {
public:
    virtual ~ICommandHost() = default;

    /// Appends one whole line to the status log. Lines are bytes as the map files hold them.
    virtual void Log(const std::string& line) = 0;

    /// A warning box with Yes and No; anything but Yes answers false.
    virtual bool AskYesNo(const std::string& text) = 0;

    /// The folder dialog; no value when the user cancels.
    virtual std::optional<std::string> ChooseFolder(const std::string& caption,
                                                    const std::string& startDir) = 0;

    /// A map or file failed or was refused, and why. The log has already said so in its own words;
    /// velmora-cli names the file on standard error and ends with a non-zero exit code.
    virtual void Failed(const std::string& path, const std::string& reason) {
        (void)path;
        (void)reason;
    }

    /// Asks once whether a command may act on files that lie outside the folders being processed,
    /// listing them after the question. The window asks in a warning box; velmora-cli answers with an
    /// option of its own, never with the answer to other questions.
    virtual bool ConfirmOutsideFiles(const std::string& question, const std::vector<std::string>& files) {
        std::string text = question;
        for (const auto& f : files)
            text += "\n" + f;
        return AskYesNo(text);
    }

    /// Called about ten times a second while another run holds a folder that this command must lock:
    /// whether to go on waiting. The window shows the wait with a Cancel button; velmora-cli waits for
    /// --wait seconds. By default a command waits DefaultLockWaitMs.
    virtual bool KeepWaiting(const std::string& dir, const std::string& holder, int64_t waitedMs) {
        (void)dir;
        (void)holder;
        return waitedMs < DefaultLockWaitMs;
    }

    /// The wait that KeepWaiting was asked about is over (the lock taken or given up).
    virtual void WaitOver() {}

    static constexpr int64_t DefaultLockWaitMs = 5 * 60 * 1000;

    /// The folders the user is working on (those given on the command line, those the window loaded),
    /// beneath which a command reaches the files it changes; empty when the front end names none, and the
    /// marked maps' own folders then stand for them.
    virtual std::vector<std::string> FoldersBeingProcessed() const { return {}; }

    /// The journal of the command being run, into which every file it changes is kept first; none when
    /// the front end keeps no journal (velmora-cli --no-journal, tests of other things).
    virtual TJournal* Journal() { return nullptr; }
};

} // namespace velmora
