#pragma once

// What a map command needs from its front end: the status log and the questions it asks.
// The main window answers with its memo and dialogs, velmora-cli with standard output and --yes,
// tests with recorded answers.

#include <optional>
#include <string>

namespace velmora {

class ICommandHost {
public:
    virtual ~ICommandHost() = default;

    /// Appends one whole line to the status log. Lines are bytes as the map files hold them.
    virtual void Log(const std::string& line) = 0;

    /// A warning box with Yes and No; anything but Yes answers false.
    virtual bool AskYesNo(const std::string& text) = 0;

    /// The folder dialog; no value when the user cancels.
    virtual std::optional<std::string> ChooseFolder(const std::string& caption, const std::string& startDir) = 0;
};

} // namespace velmora
