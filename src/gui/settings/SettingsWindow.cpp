#include "gui/settings/SettingsWindow.h"

#include "engine/progress/ProgressTexts.h"
#include "engine/settings/EngineSettings.h"
#include "platform/NumberText.h"

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace {

enum class Kind { ComboA, ComboB, Edit };
enum class Column { Left, Right };
// How a field shows its value and reads it back.
enum class Form { Spaced, Float, Integer };

struct Field {
    const char* name;  // the control's name
    const char* label; // the label's caption; its first word is the key
    Kind kind;
    Column column;
    Form form;
    int32_t tolva::EngineSettings::*integer; // for Spaced and Integer
    float tolva::EngineSettings::*real;      // for Float
};

// In the order in which Ok reads them back.
const Field kFields[] = {
    {"cmbMinRAM", "ctMinRAM", Kind::ComboA, Column::Left, Form::Spaced, &tolva::EngineSettings::ctMinRAM,
     nullptr},
    {"cmbMaxRAM", "ctMaxRAM", Kind::ComboA, Column::Left, Form::Spaced, &tolva::EngineSettings::ctMaxRAM,
     nullptr},
    {"edMinBlocks", "ctMinBlocks", Kind::Edit, Column::Left, Form::Spaced,
     &tolva::EngineSettings::ctMinBlocks, nullptr},
    {"edMaxBlocks", "ctMaxBlocks", Kind::Edit, Column::Left, Form::Spaced,
     &tolva::EngineSettings::ctMaxBlocks, nullptr},
    {"cmbMaxBlockSizeLocal", "ctMaxBlockSizeLocal", Kind::ComboA, Column::Left, Form::Spaced,
     &tolva::EngineSettings::ctMaxBlockSizeLocal, nullptr},
    {"cmbMaxBlockSizeLAN", "ctMaxBlockSizeLAN", Kind::ComboA, Column::Left, Form::Spaced,
     &tolva::EngineSettings::ctMaxBlockSizeLAN, nullptr},
    {"cmbSupposedSectorSize", "ctSupposedSectorSize", Kind::ComboB, Column::Left, Form::Spaced,
     &tolva::EngineSettings::ctSupposedSectorSize, nullptr},
    {"edLowWeight", "ctLowWeight", Kind::Edit, Column::Right, Form::Float, nullptr,
     &tolva::EngineSettings::ctLowWeight},
    {"edHighWeight", "ctHighWeight", Kind::Edit, Column::Right, Form::Float, nullptr,
     &tolva::EngineSettings::ctHighWeight},
    {"edBlockSizeToTotalSize", "ctBlockSizeToTotalSize", Kind::Edit, Column::Right, Form::Float, nullptr,
     &tolva::EngineSettings::ctBlockSizeToTotalSize},
    {"edFileSizeOnCreate", "ctFileSizeOnCreate (-1, 0, 1)", Kind::Edit, Column::Right, Form::Integer,
     &tolva::EngineSettings::ctFileSizeOnCreate, nullptr},
    {"edMemAllocNoCache", "ctMemAllocNoCache (0/1)", Kind::Edit, Column::Right, Form::Integer,
     &tolva::EngineSettings::ctMemAllocNoCache, nullptr},
    {"cmbDontLessThan", "ctDontLessThan", Kind::ComboB, Column::Right, Form::Spaced,
     &tolva::EngineSettings::ctDontLessThan, nullptr},
    {"edMultiThreadM2", "ctMultiThreadM2 (-1, 0, 1)", Kind::Edit, Column::Right, Form::Integer,
     &tolva::EngineSettings::ctMultiThreadM2, nullptr},
    {"edMinM2Weight", "ctMinM2Weight", Kind::Edit, Column::Right, Form::Float, nullptr,
     &tolva::EngineSettings::ctMinM2Weight},
};

// The planner is a name, not a number: a list of the two, below the left column.
constexpr const char* kPlannerField = "cmbPlanner";
constexpr const char* kPlannerLabel = "ctPlanner";

// The grid's columns: a label and its field on each side, a gap between the two sides.
constexpr int kLeftLabel = 0;
constexpr int kLeftField = 1;
constexpr int kRightLabel = 3;
constexpr int kRightField = 4;

// A field wide enough for the largest value the lists offer and for every value read from the file, in
// whatever font the desktop gives.
int FieldWidth(const QWidget& window) {
    // A list's size hint fits its longest item.
    int width = 0;
    for (const QComboBox* list : window.findChildren<QComboBox*>())
        width = std::max(width, list->sizeHint().width());
    const QFontMetrics metrics(window.font());
    for (const QLineEdit* edit : window.findChildren<QLineEdit*>())
        width = std::max(width, metrics.horizontalAdvance(edit->text()) + 2 * metrics.averageCharWidth());
    return width;
}

void AddLabel(QGridLayout& grid, QWidget* control, const QString& caption, const QString& name, int row,
              int column) {
    auto* label = new QLabel(caption);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setBuddy(control);
    grid.addWidget(label, row, column);
    grid.addWidget(control, row, column + 1);
}

QString Key(const Field& f) {
    return QString::fromLatin1(f.label).section(QLatin1Char(' '), 0, 0);
}

// The property of a field that holds its help for the line below the fields.
constexpr const char* kHelpProperty = "settingHelp";

QString Text(QWidget* control) {
    if (auto* combo = qobject_cast<QComboBox*>(control))
        return combo->currentText();
    return static_cast<QLineEdit*>(control)->text();
}

// Sets a field's text and shows its beginning, as long values are read from the left.
void SetText(QWidget* control, const QString& text) {
    QLineEdit* edit = qobject_cast<QLineEdit*>(control);
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        combo->setEditText(text);
        edit = combo->lineEdit();
    } else {
        edit->setText(text);
    }
    edit->setCursorPosition(0);
}

QString Shown(const Field& f, const tolva::EngineSettings& settings) {
    switch (f.form) {
    case Form::Spaced:
        return QString::fromStdString(tolva::FormatCount(settings.*f.integer));
    case Form::Float:
        return QString::fromStdString(tolva::SettingFloatText(settings.*f.real));
    case Form::Integer:
        break;
    }
    return QString::number(settings.*f.integer);
}

// "<caption> (<unit>)", shown under the key.
QString Caption(const Field& f) {
    const tolva::SettingMeaning* m = tolva::MeaningOf(Key(f).toStdString());
    if (!m)
        return {};
    QString text = QString::fromUtf8(m->caption);
    if (*m->unit)
        text += QStringLiteral(" (%1)").arg(QString::fromUtf8(m->unit));
    return text;
}

// "<caption> (<unit>): <help> Values from <least> to <most>." for the field's tooltip.
QString Meaning(const Field& f) {
    const tolva::SettingMeaning* m = tolva::MeaningOf(Key(f).toStdString());
    if (!m)
        return {};
    QString text = Caption(f) + QStringLiteral(": ") + QString::fromUtf8(m->help);
    if (m->choices.empty())
        text += QStringLiteral(" From %1 to %2.")
                    .arg(QString::number(m->least, 'g', 15), QString::number(m->most, 'g', 15));
    return text;
}

} // namespace

std::string TmForm::DefaultFileName() {
    return tolva::TolvaSettingsFileName();
}

TmForm::TmForm(std::string fileName, QWidget* parent) : QDialog(parent), fileName_(std::move(fileName)) {
    setObjectName(QStringLiteral("mForm"));
    setWindowTitle(QStringLiteral("Tolva settings"));

    // The desktop's font decides the size: the grid measures the captions and values, and the window
    // takes the size the grid needs and keeps it.
    auto* grid = new QGridLayout;
    grid->setColumnMinimumWidth(2, style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing) * 2);

    int rows[2] = {0, 0};
    for (const Field& f : kFields) {
        QWidget* control = nullptr;
        if (f.kind == Kind::Edit) {
            control = new QLineEdit;
        } else {
            auto* combo = new QComboBox;
            combo->setEditable(true);
            // A typed value is written, not added to the list.
            combo->setInsertPolicy(QComboBox::NoInsert);
            for (int power = f.kind == Kind::ComboA ? 14 : 13; power <= 30; ++power)
                combo->addItem(QString::fromStdString(tolva::FormatCount(int64_t{1} << power)));
            control = combo;
        }
        control->setObjectName(QString::fromLatin1(f.name));
        const bool left = f.column == Column::Left;
        const QString labelName =
            QStringLiteral("lb") + QString::fromLatin1(f.name).mid(f.kind == Kind::Edit ? 2 : 3);
        // Each setting takes two rows of the grid: the key and its field, then what it is, in what unit.
        const int row = 2 * rows[left ? 0 : 1]++;
        const int labelColumn = left ? kLeftLabel : kRightLabel;
        AddLabel(*grid, control, QString::fromLatin1(f.label), labelName, row, labelColumn);
        // The key names the setting as tolva.ini does; its full help shows on hovering and below the
        // fields while the field has the keyboard.
        const QString meaning = Meaning(f);
        control->setToolTip(meaning);
        control->setProperty(kHelpProperty, meaning);
        grid->itemAtPosition(row, labelColumn)->widget()->setToolTip(meaning);
        auto* caption = new QLabel(Caption(f));
        caption->setObjectName(labelName + QStringLiteral("Caption"));
        caption->setAlignment(Qt::AlignRight | Qt::AlignTop);
        caption->setForegroundRole(QPalette::PlaceholderText);
        QFont small = caption->font();
        small.setPointSizeF(small.pointSizeF() * 0.85);
        caption->setFont(small);
        grid->addWidget(caption, row + 1, labelColumn, 1, 2);
    }

    auto* planner = new QComboBox;
    for (const int32_t p : {tolva::kPlannerAuto, tolva::kPlannerClassic})
        planner->addItem(QString::fromStdString(tolva::PlannerName(p)));
    planner->setObjectName(QString::fromLatin1(kPlannerField));
    AddLabel(*grid, planner, QString::fromLatin1(kPlannerLabel), QStringLiteral("lbPlanner"), 2 * rows[0]++,
             kLeftLabel);

    lbHelp_ = new QLabel;
    lbHelp_->setObjectName(QStringLiteral("lbHelp"));
    lbHelp_->setWordWrap(true);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        for (QWidget* w = now; w && w != this; w = w->parentWidget())
            if (const QVariant help = w->property(kHelpProperty); help.isValid()) {
                lbHelp_->setText(help.toString());
                return;
            }
    });

    lbVer_ = new QLabel;
    lbVer_->setObjectName(QStringLiteral("lbVer"));

    btnOk_ = new QPushButton(QStringLiteral("Ok"));
    btnOk_->setObjectName(QStringLiteral("btnOk"));
    btnOk_->setDefault(true);
    connect(btnOk_, &QPushButton::clicked, this, &TmForm::btnOkClick);

    // Esc reaches QDialog::reject, which is what this button does too.
    btnCancel_ = new QPushButton(QStringLiteral("Cancel"));
    btnCancel_->setObjectName(QStringLiteral("btnCancel"));
    btnCancel_->setAutoDefault(false);
    connect(btnCancel_, &QPushButton::clicked, this, &TmForm::btnCancelClick);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lbVer_);
    buttons->addStretch(1);
    buttons->addWidget(btnOk_);
    buttons->addWidget(btnCancel_);

    auto* window = new QVBoxLayout(this);
    window->addLayout(grid);
    window->addWidget(lbHelp_);
    window->addSpacing(style()->pixelMetric(QStyle::PM_LayoutVerticalSpacing) * 2);
    window->addLayout(buttons);
    window->setSizeConstraint(QLayout::SetFixedSize);

    FormCreate();
    const int fieldWidth = FieldWidth(*this);
    grid->setColumnMinimumWidth(kLeftField, fieldWidth);
    grid->setColumnMinimumWidth(kRightField, fieldWidth);

    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TmForm::FormCreate() {
    lbVer_->setText(QStringLiteral("Tolva v. 0.0.1.3"));
    settings_ = tolva::ReadTolvaSettings(fileName_);
    for (const Field& f : kFields)
        SetText(findChild<QWidget*>(QString::fromLatin1(f.name)), Shown(f, settings_));
    findChild<QComboBox*>(QString::fromLatin1(kPlannerField))
        ->setCurrentText(QString::fromStdString(tolva::PlannerName(settings_.ctPlanner)));
}

void TmForm::btnOkClick() {
    // Each field goes into its setting at once; the first that does not convert stops Ok there, and
    // nothing is written.
    for (const Field& f : kFields) {
        const QString text = Text(findChild<QWidget*>(QString::fromLatin1(f.name)));
        const std::string bytes = text.toStdString();
        bool ok = false;
        if (f.form == Form::Float) {
            if (const auto value = tolva::SettingFloatFromText(bytes)) {
                settings_.*f.real = *value;
                ok = true;
            }
        } else {
            const auto value =
                f.form == Form::Spaced ? tolva::ParseSpacedInteger(bytes) : platform::ParseInt32(bytes);
            if (value) {
                settings_.*f.integer = *value;
                ok = true;
            }
        }
        if (!ok) {
            ShowError(QStringLiteral("%1: '%2' is not a valid %3 value")
                          .arg(Key(f), text,
                               f.form == Form::Float ? QStringLiteral("floating point")
                                                     : QStringLiteral("integer")));
            return;
        }
        // A value the engine cannot mean (5 for a switch of 0 and 1) is never written.
        const double value = f.form == Form::Float ? double(settings_.*f.real) : double(settings_.*f.integer);
        if (const auto problem = tolva::SettingValueProblem(*tolva::MeaningOf(Key(f).toStdString()), value)) {
            ShowError(QString::fromStdString(*problem));
            return;
        }
    }
    const QString planner = findChild<QComboBox*>(QString::fromLatin1(kPlannerField))->currentText();
    const auto plannerValue = tolva::PlannerFromText(planner.toStdString());
    if (!plannerValue) {
        ShowError(QStringLiteral("ctPlanner: '%1' is not a valid planner value").arg(planner));
        return;
    }
    settings_.ctPlanner = *plannerValue;
    if (const auto written = tolva::WriteTolvaSettings(fileName_, settings_); !written) {
        ShowError(QString::fromStdString(written.error().Text));
        return;
    }
    accept();
}

void TmForm::btnCancelClick() {
    reject();
}

void TmForm::ShowError(const QString& text) {
    QMessageBox::critical(this, QCoreApplication::applicationName(), text);
}
