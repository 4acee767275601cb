#include "gui/catalogue/NameListDialog.h"

#include "gui/text/DisplayText.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>

namespace velmora {
namespace {

QPushButton* Button(const char* name, const char* text, QWidget* parent) {
    auto* b = new QPushButton(QString::fromLatin1(text), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

bool IsCp1251(const std::string& bytes) {
    // ASCII and UTF-8 come back unchanged through the display text; code page 1251 does not.
    return DisplayText(bytes).toUtf8().toStdString() != bytes;
}

std::string ToCp1251(const QString& text) {
    // The code page's characters, taken from the display decoding of each single byte.
    const auto table = [] {
        std::array<char16_t, 128> t{};
        for (int b = 0x80; b <= 0xFF; ++b)
            t[static_cast<std::size_t>(b - 0x80)] =
                DisplayText(std::string(1, static_cast<char>(b))).at(0).unicode();
        return t;
    }();
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    for (QChar c : text) {
        if (c.unicode() < 0x80) {
            bytes += static_cast<char>(c.unicode());
            continue;
        }
        char out = '?';
        for (std::size_t i = 0; i < table.size(); ++i)
            if (table[i] == c.unicode() && c.unicode() != 0xFFFD)
                out = static_cast<char>(0x80 + i);
        bytes += out;
    }
    return bytes;
}

} // namespace

TCustomListForm::TCustomListForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CustomListForm"));
    // No system buttons: the dialog ends through Ok or Cancel only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QStringLiteral("Custom list"));
    // At least 444 x 508 with its frame; 762 x 470 inside at first.
    setMinimumSize(428, 470);
    resize(762, 470);

    Label1 = new QLabel(
        QStringLiteral("You can generate list and modify it as you like, including using outer text editors"),
        this);
    Label1->setObjectName(QStringLiteral("Label1"));
    meList = new QPlainTextEdit(this);
    meList->setObjectName(QStringLiteral("meList"));
    meList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    meList->setLineWrapMode(QPlainTextEdit::NoWrap);

    gpGenerate = new QGroupBox(QStringLiteral("Generate"), this);
    gpGenerate->setObjectName(QStringLiteral("gpGenerate"));
    btnNames = Button("btnNames", "With map names", gpGenerate);
    btnFiles = Button("btnFiles", "With map file names", gpGenerate);
    btnImg = Button("btnImg", "With graphics file names", gpGenerate);
    auto* generate = new QVBoxLayout(gpGenerate);
    for (auto* b : {btnNames, btnFiles, btnImg})
        generate->addWidget(b);

    gpEdit = new QGroupBox(QStringLiteral("Modify"), this);
    gpEdit->setObjectName(QStringLiteral("gpEdit"));
    btnRemoveExt = Button("btnRemoveExt", "Remove file extensions", gpEdit);
    btnCutLeft = Button("btnCutLeft", "Trim left", gpEdit);
    btnCutRight = Button("btnCutRight", "Trim right", gpEdit);
    btnRemIdent = Button("btnRemIdent", "Remove all identic", gpEdit);
    btnRemIdent->setEnabled(false);
    edUserString = new QLineEdit(gpEdit);
    edUserString->setObjectName(QStringLiteral("edUserString"));
    btnPrepend = Button("btnPrepend", "Prepend", gpEdit);
    btnAppend = Button("btnAppend", "Append", gpEdit);
    btnPrepend->setEnabled(false);
    btnAppend->setEnabled(false);
    auto* modify = new QGridLayout(gpEdit);
    modify->addWidget(btnRemoveExt, 0, 0, 1, 2);
    modify->addWidget(btnCutLeft, 1, 0);
    modify->addWidget(btnCutRight, 1, 1);
    modify->addWidget(btnRemIdent, 2, 0, 1, 2);
    modify->addWidget(edUserString, 3, 0, 1, 2);
    modify->addWidget(btnPrepend, 4, 0);
    modify->addWidget(btnAppend, 4, 1);

    btnOk = Button("btnOk", "Ok", this);
    btnCancel = Button("btnCancel", "Cancel", this);

    auto* side = new QVBoxLayout;
    side->addWidget(gpGenerate);
    side->addWidget(gpEdit);
    side->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    side->addLayout(buttons);
    auto* body = new QHBoxLayout;
    body->addWidget(meList, 1);
    body->addLayout(side);
    auto* top = new QVBoxLayout(this);
    top->addWidget(Label1);
    top->addLayout(body, 1);

    connect(btnNames, &QPushButton::clicked, this, &TCustomListForm::btnNamesClick);
    connect(btnFiles, &QPushButton::clicked, this, &TCustomListForm::btnFilesClick);
    connect(btnImg, &QPushButton::clicked, this, &TCustomListForm::btnImgClick);
    connect(btnRemoveExt, &QPushButton::clicked, this, &TCustomListForm::btnRemoveExtClick);
    connect(btnCutLeft, &QPushButton::clicked, this, &TCustomListForm::btnCutLeftClick);
    connect(btnCutRight, &QPushButton::clicked, this, &TCustomListForm::btnCutRightClick);
    connect(btnRemIdent, &QPushButton::clicked, this, &TCustomListForm::btnRemIdentClick);
    connect(edUserString, &QLineEdit::textChanged, this, &TCustomListForm::edUserStringChange);
    connect(btnPrepend, &QPushButton::clicked, this, &TCustomListForm::btnPrependClick);
    connect(btnAppend, &QPushButton::clicked, this, &TCustomListForm::btnAppendClick);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TCustomListForm::SetSingleMaps(std::vector<mapfiles::TSingleMap> singleMaps) {
    singleMaps_ = std::move(singleMaps);
    cp1251_ = false;
    for (const auto& m : singleMaps_)
        cp1251_ = cp1251_ || IsCp1251(m.MapName) || IsCp1251(m.MapFile) || IsCp1251(m.ImageName);
}

QStringList TCustomListForm::Lines() const {
    QString text = meList->toPlainText();
    if (text.isEmpty())
        return {};
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.split(QLatin1Char('\n'));
}

void TCustomListForm::SetLines(const QStringList& lines) {
    // Every line is followed by a line break, so that a last line that is empty stays a line.
    QString text;
    for (const auto& line : lines)
        text += line + QLatin1Char('\n');
    meList->setPlainText(text);
}

std::vector<std::string> TCustomListForm::LineBytes() const {
    std::vector<std::string> bytes;
    for (const auto& line : Lines())
        bytes.push_back(cp1251_ ? ToCp1251(line) : line.toUtf8().toStdString());
    return bytes;
}

bool TCustomListForm::LinesOfEqualLength(const QStringList& lines) {
    for (const auto& line : lines)
        if (line.size() != lines.front().size())
            return false;
    return true;
}

QStringList TCustomListForm::RemoveAllIdentic(const QStringList& lines) {
    if (lines.isEmpty())
        return lines;
    const QString& first = lines.front();
    std::vector<bool> survives(static_cast<std::size_t>(first.size()), false);
    for (qsizetype p = 0; p < first.size(); ++p)
        for (qsizetype k = 1; k < lines.size() && !survives[static_cast<std::size_t>(p)]; ++k)
            survives[static_cast<std::size_t>(p)] = p >= lines[k].size() || lines[k][p] != first[p];
    QStringList result;
    for (const auto& line : lines) {
        QString kept;
        for (qsizetype p = 0; p < line.size(); ++p)
            if (p >= first.size() || survives[static_cast<std::size_t>(p)])
                kept += line[p];
        result << kept;
    }
    return result;
}

void TCustomListForm::Generate(std::string mapfiles::TSingleMap::*field) {
    QStringList lines;
    for (const auto& m : singleMaps_)
        lines << DisplayText(m.*field);
    SetLines(lines);
    btnRemIdent->setEnabled(LinesOfEqualLength(lines));
}

void TCustomListForm::btnNamesClick() {
    Generate(&mapfiles::TSingleMap::MapName);
}
void TCustomListForm::btnFilesClick() {
    Generate(&mapfiles::TSingleMap::MapFile);
}
void TCustomListForm::btnImgClick() {
    Generate(&mapfiles::TSingleMap::ImageName);
}

void TCustomListForm::EditPerMap(void (*edit)(QString&)) {
    QStringList lines = Lines();
    const auto n = std::min<qsizetype>(lines.size(), static_cast<qsizetype>(singleMaps_.size()));
    for (qsizetype i = 0; i < n; ++i)
        edit(lines[i]);
    SetLines(lines);
}

void TCustomListForm::btnRemoveExtClick() {
    EditPerMap([](QString& line) {
        if (auto start = FileExtensionStart(line); start != std::string::npos)
            line.truncate(static_cast<qsizetype>(start));
    });
}

void TCustomListForm::btnCutLeftClick() {
    EditPerMap([](QString& line) { line.remove(0, 1); });
}

void TCustomListForm::btnCutRightClick() {
    EditPerMap([](QString& line) { line.chop(1); });
}

void TCustomListForm::btnRemIdentClick() {
    SetLines(RemoveAllIdentic(Lines()));
}

void TCustomListForm::edUserStringChange() {
    const bool hasText = !edUserString->text().isEmpty();
    btnPrepend->setEnabled(hasText);
    btnAppend->setEnabled(hasText);
}

void TCustomListForm::btnPrependClick() {
    QStringList lines = Lines();
    for (auto& line : lines)
        line.prepend(edUserString->text());
    SetLines(lines);
}

void TCustomListForm::btnAppendClick() {
    QStringList lines = Lines();
    for (auto& line : lines)
        line.append(edUserString->text());
    SetLines(lines);
}

std::optional<std::vector<std::string>>
TCustomListDialog::Execute(const std::vector<mapfiles::TSingleMap>& singleMaps, const std::string& caption,
                           const std::string& label) {
    TCustomListForm form(parent_);
    form.SetSingleMaps(singleMaps);
    form.setWindowTitle(QString::fromStdString(caption));
    form.Label1->setText(QString::fromStdString(label));
    if (form.exec() != QDialog::Accepted)
        return std::nullopt;
    return form.LineBytes();
}

} // namespace velmora
