#include "gui/panels/PanelLayout.h"

#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/Names.h"
#include "platform/NumberText.h"

#include <QAbstractButton>
#include <QFrame>
#include <QLabel>

namespace tolva {

namespace {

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
    platform::IniFile ini(fileName_);
    for (const auto& key : ini.SectionKeys(section_))
        values_.emplace(platform::AsciiLowerString(key), ini.ReadString(section_, key, ""));
}

void TPanelLayout::Fail(const std::string& key, const std::string& what) const {
    throw TLayoutError(what + ": key \"" + key + "\" of section \"" + section_ + "\" in " + fileName_);
}

std::map<std::string, std::string> TPanelLayout::Properties(const std::string& key) const {
    auto it = values_.find(platform::AsciiLowerString(key));
    if (!fileFound_)
        Fail(key, "Panel layout file not found");
    if (it == values_.end() || it->second.empty())
        Fail(key, "Missing panel layout");
    const std::string& hex = it->second;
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

void TPanelLayout::Apply(QWidget& control, const std::string& key) const {
    const auto props = Properties(key);
    int geo[4];
    const char* names[4] = {"x", "y", "w", "h"};
    for (int i = 0; i < 4; ++i) {
        auto it = props.find(names[i]);
        if (it == props.end() || !ToInt(it->second, geo[i]))
            Fail(key, std::string("Panel layout without a valid \"") + names[i] + "\"");
    }
    control.setGeometry(geo[0], geo[1], geo[2], geo[3]);

    auto prop = [&](const char* name) {
        auto it = props.find(name);
        return it == props.end() ? std::string() : it->second;
    };
    const QString text = QString::fromUtf8(prop("text"));
    if (auto* label = qobject_cast<QLabel*>(&control)) {
        label->setText(text);
        const std::string align = prop("align");
        Qt::Alignment a = Qt::AlignLeft;
        if (align == "center")
            a = Qt::AlignHCenter;
        else if (align == "right")
            a = Qt::AlignRight;
        label->setAlignment(a | Qt::AlignVCenter);
    } else if (auto* button = qobject_cast<QAbstractButton*>(&control)) {
        button->setText(text);
    }
    if (prop("bold") == "1") {
        QFont f = control.font();
        f.setBold(true);
        control.setFont(f);
    }
    if (auto* frame = qobject_cast<QFrame*>(&control); frame && prop("frame") == "1")
        frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
}

std::string TPanelLayout::Encode(const std::string& properties) {
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char c : properties) {
        hex.push_back(digits[c >> 4]);
        hex.push_back(digits[c & 15]);
    }
    return hex;
}

} // namespace tolva
