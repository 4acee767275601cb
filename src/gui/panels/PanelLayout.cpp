/*
 * Turns one section of a layout file into looks and grid cells for widgets. The constructor only
 * stores the raw hexadecimal values; each request decodes its key again into name=value pairs,
 * from which looks, cell or column stretches are taken. Problems with the file, the key or a
 * number surface at that request as a TLayoutError, so constructing the object does not prove that
 * the layout is usable.
 */
#include "gui/panels/PanelLayout.h"

#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/Names.h"
#include "platform/NumberText.h"

#include "gui/panels/PanelLabel.h"

#include <QAbstractButton>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>

namespace tolva {

namespace {

// Accepts a value only if std::stoi consumes it whole: "12" passes, while "12px" stops after 2 of
// 4 characters and fails. Numbers too large for int throw and count as invalid too. After a
// failure out may already hold the leading digits, so callers must not use it.
bool ToInt(const std::string& s, int& out) {
    if (s.empty())
        return false;
    try {
        size_t used = 0;
        out = std::stoi(s, &used);
        return used == s.size();
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

TPanelLayout::TPanelLayout(std::string fileName, std::string section)
    : fileName_(std::move(fileName)), section_(std::move(section)) {
    // A missing file reads as an empty one: the first key asked for then fails, naming the file.
    fileFound_ = platform::IsRegularFile(fileName_);
    if (!fileFound_)
        return;
    // Keys are stored in lower case to make lookups ignore case; of two keys that differ only in
    // case, emplace keeps the first.
    platform::IniFile ini(fileName_);
    for (const auto& key : ini.SectionKeys(section_))
        values_.emplace(platform::AsciiLowerString(key), ini.ReadString(section_, key, ""));
}

void TPanelLayout::Fail(const std::string& key, const std::string& what) const {
    throw TLayoutError(what + ": key \"" + key + "\" of section \"" + section_ + "\" in " + fileName_);
}

// Undoes Encode and splits the text at each ';'. Names are lowered but values keep their case, a
// value may itself contain '=', and when a name occurs twice the later value wins.
std::map<std::string, std::string> TPanelLayout::Properties(const std::string& key) const {
    auto it = values_.find(platform::AsciiLowerString(key));
    // Tested before the key, because without a file values_ is empty and the error would blame the
    // key instead.
    if (!fileFound_)
        Fail(key, "Panel layout file not found");
    if (it == values_.end() || it->second.empty())
        Fail(key, "Missing panel layout");
    const std::string& hex = it->second;
    // An even length is what makes reading hex[i + 1] below stay in range.
    if (hex.size() % 2 != 0)
        Fail(key, "Damaged panel layout");
    std::string text;
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int hi = platform::HexDigit(hex[i]);
        const int lo = platform::HexDigit(hex[i + 1]);
        if (hi < 0 || lo < 0)
            Fail(key, "Damaged panel layout");
        text.push_back(static_cast<char>(hi * 16 + lo));
    }
    std::map<std::string, std::string> props;
    size_t start = 0;
    // For "row=1;col=2" (11 characters) start goes 0, 6, 12 and the loop ends. Empty items are
    // skipped, so a trailing ';' does no harm.
    while (start <= text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string item = text.substr(start, end - start);
        if (!item.empty()) {
            const auto eq = item.find('=');
            if (eq == std::string::npos)
                Fail(key, "Damaged panel layout");
            props[platform::AsciiLowerString(item.substr(0, eq))] = item.substr(eq + 1);
        }
        start = end + 1;
    }
    return props;
}

namespace {

std::string Prop(const std::map<std::string, std::string>& props, const char* name) {
    auto it = props.find(name);
    return it == props.end() ? std::string() : it->second;
}

Qt::Alignment HorizontalAlignment(const std::string& align) {
    if (align == "center")
        return Qt::AlignHCenter;
    if (align == "right")
        return Qt::AlignRight;
    return Qt::AlignLeft;
}

} // namespace

// An absent text property clears the caption of a label or button. Bold and frame are only ever
// switched on: leaving them out keeps what the control already has.
void TPanelLayout::Apply(QWidget& control, const std::string& key) const {
    const auto props = Properties(key);
    const QString text = QString::fromUtf8(Prop(props, "text"));
    if (auto* label = qobject_cast<QLabel*>(&control)) {
        label->setText(text);
        label->setAlignment(HorizontalAlignment(Prop(props, "align")) | Qt::AlignVCenter);
        if (auto* panelLabel = qobject_cast<TPanelLabel*>(label))
            panelLabel->SetMayShrink(Prop(props, "shrink") == "1");
    } else if (auto* button = qobject_cast<QAbstractButton*>(&control)) {
        button->setText(text);
    }
    if (Prop(props, "bold") == "1") {
        QFont f = control.font();
        f.setBold(true);
        control.setFont(f);
    }
    if (auto* frame = qobject_cast<QFrame*>(&control); frame && Prop(props, "frame") == "1")
        frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
}

void TPanelLayout::Place(QGridLayout& grid, QWidget& child, const std::string& key) const {
    Apply(child, key);
    const auto props = Properties(key);
    // A negative fallback marks a required number: with no "row" the empty string fails to parse
    // and throws. With no "span" the fallback 1 stands, but "span=0" parses and is then rejected
    // for being below least.
    auto number = [&](const char* name, int fallback, int least) {
        const std::string s = Prop(props, name);
        int value = fallback;
        if (fallback < 0 ? !ToInt(s, value) : (!s.empty() && !ToInt(s, value)))
            Fail(key, std::string("Panel layout without a valid \"") + name + "\"");
        if (value < least)
            Fail(key, std::string("Panel layout without a valid \"") + name + "\"");
        return value;
    };
    const int row = number("row", -1, 0);
    const int col = number("col", -1, 0);
    const int span = number("span", 1, 1);
    // A label aligns its text inside the whole cell; any other control keeps its own size and sits
    // in its cell as told.
    Qt::Alignment cellAlignment;
    if (!qobject_cast<QLabel*>(&child) && !Prop(props, "align").empty())
        cellAlignment = HorizontalAlignment(Prop(props, "align"));
    grid.addWidget(&child, row, col, 1, span, cellAlignment);
}

// "0,1,1,0" gives four entries, one per column from the left. An empty entry, as in "1,,2" or
// after a trailing comma, is an error and not a zero.
std::vector<int> TPanelLayout::ColumnStretches(const std::string& key) const {
    const std::string list = Prop(Properties(key), "stretch");
    std::vector<int> stretches;
    size_t start = 0;
    while (!list.empty() && start <= list.size()) {
        size_t end = list.find(',', start);
        if (end == std::string::npos)
            end = list.size();
        int value = 0;
        if (!ToInt(list.substr(start, end - start), value) || value < 0)
            Fail(key, "Panel layout without a valid \"stretch\"");
        stretches.push_back(value);
        start = end + 1;
    }
    return stretches;
}

std::string TPanelLayout::Encode(const std::string& properties) {
    constexpr char digits[] = "0123456789ABCDEF";
    std::string hex;
    // The unsigned type matters: a UTF-8 byte above 127 in a signed char would give a negative
    // index. The letter r, 0x72, becomes "72".
    for (unsigned char c : properties) {
        hex.push_back(digits[c >> 4]);
        hex.push_back(digits[c & 15]);
    }
    return hex;
}

} // namespace tolva
