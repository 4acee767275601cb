#pragma once

// Edit > Preferences: the main program's own settings of vlm.ini, each with what it means to a user, its
// unit and a line of help beside its key. Ok checks every value as TolvaSettings checks the engine's (a
// switch of 0 and 1 takes 0 or 1 only, a time its range) and writes them all; a value that does not fit
// keeps the dialog open and writes nothing.

#include "engine/settings/EngineSettings.h"
#include "gui/catalogue/ProgramSettings.h"

#include <QDialog>

#include <string>
#include <vector>

class QLineEdit;

namespace velmora {

/// What each setting of vlm.ini's section "main" means, in the order the dialog shows them.
const std::vector<tolva::SettingMeaning>& ProgramSettingMeanings();

class TPreferencesDialog : public QDialog {
    Q_OBJECT
public:
    TPreferencesDialog(ProgramSettings settings, std::string fileName, QWidget* parent = nullptr);

    /// The settings as Ok took them.
    const ProgramSettings& Settings() const { return settings_; }
    /// The field of a key (vlUseTolva, ...).
    QLineEdit* Field(const char* key) const;
    /// Checks and writes; false, with the reason shown, when a value does not fit or the file cannot be
    /// written.
    bool Apply();

protected:
    /// Shows why Ok did not close the dialog. Tests replace it to read the text without a modal box.
    virtual void ShowError(const QString& text);

private:
    ProgramSettings settings_;
    std::string fileName_;
};

} // namespace velmora
