#pragma once

// TmForm, the one window of TolvaSettings: the fifteen engine settings of tolva.ini in two columns and
// the planner below them. It reads the file when it is created and writes every key on Ok; Cancel, Esc
// and the close box leave the file alone.

#include "engine/settings/EngineSettings.h"

#include <QDialog>

#include <string>

class QLabel;
class QPushButton;

class TmForm : public QDialog {
    Q_OBJECT

public:
    /// Reads the settings from fileName, by default the tolva.ini that Velmora reads too.
    explicit TmForm(std::string fileName = DefaultFileName(), QWidget* parent = nullptr);

    static std::string DefaultFileName();

protected:
    /// Shows a failed conversion or a failed write. The window stays open. Tests replace it to read the
    /// text without a modal box.
    virtual void ShowError(const QString& text);

private slots:
    void btnOkClick();
    void btnCancelClick();

private:
    void FormCreate();

    std::string fileName_;
    /// The settings as read, each field's value going in when Ok reads it back.
    tolva::EngineSettings settings_;
    QLabel* lbVer_ = nullptr;
    QLabel* lbHelp_ = nullptr; // the help of the field that has the keyboard
    QPushButton* btnOk_ = nullptr;
    QPushButton* btnCancel_ = nullptr;
};
