#include "gui/catalogue/PreferencesDialog.h"

#include "platform/NumberText.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QVBoxLayout>

namespace velmora {
namespace {

constexpr double LongestWaitMs = 600000; // ten minutes

// Where each setting lives in ProgramSettings: the switches as 0 and 1, the rest as they are.
int Value(const ProgramSettings& s, const std::string& key) {
    if (key == "vlOziCommandTimeout")
        return s.vlOziCommandTimeout;
    if (key == "vlWaitForOzi")
        return s.vlWaitForOzi;
    if (key == "vlUseTolva")
        return s.vlUseTolva ? 1 : 0;
    if (key == "vlMaxFitPixels")
        return s.vlMaxFitPixels;
    if (key == "vlReopenLast")
        return s.vlReopenLast ? 1 : 0;
    if (key == "vlUseCatalogue")
        return s.vlUseCatalogue ? 1 : 0;
    return static_cast<int>(s.vlDropSubdirs);
}

void SetValue(ProgramSettings& s, const std::string& key, int value) {
    if (key == "vlOziCommandTimeout")
        s.vlOziCommandTimeout = value;
    else if (key == "vlWaitForOzi")
        s.vlWaitForOzi = value;
    else if (key == "vlUseTolva")
        s.vlUseTolva = value != 0;
    else if (key == "vlMaxFitPixels")
        s.vlMaxFitPixels = value;
    else if (key == "vlReopenLast")
        s.vlReopenLast = value != 0;
    else if (key == "vlUseCatalogue")
        s.vlUseCatalogue = value != 0;
    else
        s.vlDropSubdirs = static_cast<TDropSubdirs>(value);
}

// In the order the dialog shows them.
const std::vector<tolva::SettingMeaning> kMeanings = {
    {"vlUseTolva",
     "Copy images with the Tolva engine",
     "",
     "1: \"Copy images to the folder of their map files\" copies through Tolva, with a progress panel per "
     "task; 0: through the system's file copy. Takes effect at the next start.",
     0,
     1,
     {0, 1}},
    {"vlOziCommandTimeout",
     "Time given to OziExplorer per map",
     "milliseconds",
     "How long the resave waits for OziExplorer to load or save one map before it gives that map up.",
     1,
     LongestWaitMs,
     {}},
    {"vlWaitForOzi",
     "Pause before a resave starts",
     "milliseconds",
     "The time between finding OziExplorer running and starting to resave, to close its open map. "
     "Takes effect at the next start.",
     0,
     LongestWaitMs,
     {}},
    {"vlMaxFitPixels",
     "Largest miss of a calibration point",
     "pixels",
     "A map whose calibration points lie farther than this from the fit through them is left off the "
     "coverage map.",
     1,
     100000,
     {}},
    {"vlReopenLast",
     "Reopen the last folder at start",
     "",
     "1: the folder opened last is loaded again when the program starts without a folder named; 0: the "
     "list starts empty.",
     0,
     1,
     {0, 1}},
    {"vlDropSubdirs",
     "Subfolders of a dropped folder",
     "",
     "0: only the folder's own maps are loaded; 1: its subfolders' maps too; 2: ask each time.",
     0,
     2,
     {0, 1, 2}},
    {"vlUseCatalogue",
     "Remember what map files gave",
     "",
     "1: what each map file gave is kept in the map catalogue, and a folder opened again reads only the "
     "files that changed since; 0: every file is read each time, and no catalogue is made or read.",
     0,
     1,
     {0, 1}},
};

QString Caption(const tolva::SettingMeaning& m) {
    QString caption = QString::fromUtf8(m.caption);
    if (*m.unit)
        caption += QStringLiteral(" (%1)").arg(QString::fromUtf8(m.unit));
    return caption + QLatin1Char(':');
}

} // namespace

const std::vector<tolva::SettingMeaning>& ProgramSettingMeanings() {
    return kMeanings;
}

TPreferencesDialog::TPreferencesDialog(ProgramSettings settings, std::string fileName, QWidget* parent)
    : QDialog(parent), settings_(settings), fileName_(std::move(fileName)) {
    setObjectName(QStringLiteral("PreferencesDialog"));
    setWindowTitle(QStringLiteral("Preferences"));
    auto* form = new QFormLayout;
    for (const tolva::SettingMeaning& m : ProgramSettingMeanings()) {
        auto* field = new QLineEdit(QString::number(Value(settings_, m.key)), this);
        field->setObjectName(QString::fromLatin1(m.key));
        const QString help = QString::fromUtf8(m.help);
        field->setToolTip(help);
        auto* caption = new QLabel(Caption(m), this);
        caption->setBuddy(field);
        caption->setToolTip(help);
        // The key as vlm.ini names it stands beside the field, for those who edit the file by hand.
        auto* key = new QLabel(QString::fromLatin1(m.key), this);
        key->setEnabled(false);
        auto* row = new QHBoxLayout;
        row->addWidget(field, 1);
        row->addWidget(key);
        form->addRow(caption, row);
        auto* helpLine = new QLabel(help, this);
        helpLine->setWordWrap(true);
        helpLine->setObjectName(QStringLiteral("lbHelp_") + QString::fromLatin1(m.key));
        QFont small = helpLine->font();
        small.setPointSizeF(small.pointSizeF() * 0.9);
        helpLine->setFont(small);
        form->addRow(QString(), helpLine);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (Apply())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setMinimumWidth(fontMetrics().averageCharWidth() * 90);
}

QLineEdit* TPreferencesDialog::Field(const char* key) const {
    return findChild<QLineEdit*>(QString::fromLatin1(key));
}

bool TPreferencesDialog::Apply() {
    ProgramSettings taken = settings_;
    for (const tolva::SettingMeaning& m : ProgramSettingMeanings()) {
        const QString text = Field(m.key)->text().trimmed();
        const auto value = platform::ParseInt32(text.toStdString());
        if (!value) {
            ShowError(QStringLiteral("%1: '%2' is not a valid integer value")
                          .arg(QString::fromLatin1(m.key), text));
            Field(m.key)->setFocus();
            return false;
        }
        if (const auto problem = tolva::SettingValueProblem(m, *value)) {
            ShowError(QString::fromStdString(*problem));
            Field(m.key)->setFocus();
            return false;
        }
        SetValue(taken, m.key, *value);
    }
    if (const auto written = WriteProgramSettings(fileName_, taken); !written) {
        ShowError(QString::fromStdString(written.error().Text));
        return false;
    }
    settings_ = taken;
    return true;
}

void TPreferencesDialog::ShowError(const QString& text) {
    QMessageBox::critical(this, QApplication::applicationDisplayName(), text);
}

} // namespace velmora
