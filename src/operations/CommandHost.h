#pragma once

// What a map command needs from its front end: the status log and the questions it asks.
// The main window answers with its memo and dialogs, velmora-cli with standard output and --yes,
// tests with recorded answers.

#include <optional>
#include <string>
#include <vector>

namespace velmora {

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
};

} // namespace velmora
