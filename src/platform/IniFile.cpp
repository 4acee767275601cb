/*
 * Holds an ini file as a list of raw lines, each with its own line ending, so that lines nobody
 * changed are saved as they were read. The constructor splits the file, the read methods search
 * the lines anew at each call, and WriteString changes or inserts lines in memory; nothing reaches
 * the disk before Save. Where a section or key occurs twice, the first one counts.
 */
#include "platform/IniFile.h"

#include "platform/Files.h"
#include "platform/Names.h"
#include "platform/NumberText.h"

#include <cerrno>
#include <stdexcept>

namespace platform {
namespace {

constexpr size_t npos = std::string::npos;
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

std::string_view Trim(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

bool IsComment(std::string_view trimmed) {
    return !trimmed.empty() && (trimmed.front() == ';' || trimmed.front() == '#');
}

// The section name of a header line "[name]"; false for any other line.
bool HeaderName(std::string_view text, std::string_view& name) {
    auto t = Trim(text);
    if (t.empty() || t.front() != '[')
        return false;
    auto close = t.find(']');
    if (close == npos)
        return false;
    // Text after the bracket is ignored: "[ a ] x" gives "a". "[]" is a header too, with an empty
    // name.
    name = Trim(t.substr(1, close - 1));
    return true;
}

// The key of an entry line "key=value"; false for blank lines, comments, headers and other text.
bool EntryKey(std::string_view text, std::string_view& key) {
    auto t = Trim(text);
    if (t.empty() || IsComment(t) || t.front() == '[')
        return false;
    // The first '=' splits the line, so "a=b=c" has the key "a" and the value "b=c".
    auto eq = t.find('=');
    if (eq == npos)
        return false;
    key = Trim(t.substr(0, eq));
    return !key.empty();
}

bool HasLineBreak(std::string_view s) {
    return s.find_first_of("\r\n") != npos;
}

} // namespace

IniFile::IniFile(std::string fileName) : fileName_(std::move(fileName)) {
    std::string bytes;
    if (const Result<void> r = ReadWholeFile(fileName_, bytes); !r.ok()) {
        // A missing file is an empty one; anything else is remembered so that Save does not replace
        // a file whose contents were never seen.
        if (r.code() != ENOENT && r.code() != ENOTDIR)
            loadError_ = r.error().Text;
        return;
    }

    std::string_view rest(bytes);
    // The mark is set aside because it would otherwise stand before the '[' of a header on the
    // first line, and that section would not be found.
    if (rest.substr(0, kUtf8Bom.size()) == kUtf8Bom) {
        bom_ = kUtf8Bom;
        rest.remove_prefix(kUtf8Bom.size());
    }
    while (!rest.empty()) {
        const auto lf = rest.find('\n');
        if (lf == npos) {
            // A last line without a break keeps an empty eol, so Save adds none. WriteString has
            // to supply one before it puts a line after it.
            lines_.push_back({std::string(rest), {}});
            break;
        }
        // For "a=1\r\n" lf is 4 and the character before it is '\r', so the text is the first 3
        // characters and 5 are dropped from rest.
        const bool crlf = lf > 0 && rest[lf - 1] == '\r';
        lines_.push_back({std::string(rest.substr(0, crlf ? lf - 1 : lf)), crlf ? "\r\n" : "\n"});
        rest.remove_prefix(lf + 1);
    }
}

size_t IniFile::FindSection(std::string_view section) const {
    std::string_view name;
    for (size_t i = 0; i < lines_.size(); ++i)
        if (HeaderName(lines_[i].text, name) && AsciiEqual(name, section))
            return i;
    return npos;
}

// Any header ends the section, even one that repeats its name, so entries under a repeated header
// are not found.
size_t IniFile::SectionEnd(size_t header) const {
    std::string_view name;
    for (size_t i = header + 1; i < lines_.size(); ++i)
        if (HeaderName(lines_[i].text, name))
            return i;
    return lines_.size();
}

size_t IniFile::FindKey(std::string_view section, std::string_view key) const {
    const size_t header = FindSection(section);
    if (header == npos)
        return npos;
    std::string_view name;
    for (size_t i = header + 1, end = SectionEnd(header); i < end; ++i)
        if (EntryKey(lines_[i].text, name) && AsciiEqual(name, key))
            return i;
    return npos;
}

// New lines take the first line ending found in the file; a file without one gets "\r\n".
std::string IniFile::NewLineEnd() const {
    for (const auto& line : lines_)
        if (!line.eol.empty())
            return line.eol;
    return "\r\n";
}

std::string IniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
    const size_t i = FindKey(section, key);
    if (i == npos)
        return std::string(def);
    const auto& text = lines_[i].text;
    // FindKey returns only lines with an '=', so the find cannot fail here. A trailing comment is
    // part of the value: "a = 1 ; x" reads as "1 ; x".
    return std::string(Trim(std::string_view(text).substr(text.find('=') + 1)));
}

int32_t IniFile::ReadInteger(std::string_view section, std::string_view key, int32_t def) const {
    const size_t i = FindKey(section, key);
    if (i == npos)
        return def;
    // Text that ParseInt32 rejects gives def, just as a missing key does.
    return ParseInt32(ReadString(section, key, {})).value_or(def);
}

bool IniFile::HasKey(std::string_view section, std::string_view key) const {
    return FindKey(section, key) != npos;
}

std::vector<std::string> IniFile::SectionKeys(std::string_view section) const {
    std::vector<std::string> keys;
    const size_t header = FindSection(section);
    if (header == npos)
        return keys;
    std::string_view name;
    for (size_t i = header + 1, end = SectionEnd(header); i < end; ++i) {
        if (!EntryKey(lines_[i].text, name))
            continue;
        bool seen = false;
        // A repeated key is listed once, in its first spelling, which is the line FindKey would
        // use.
        for (const auto& k : keys)
            seen = seen || AsciiEqual(k, name);
        if (!seen)
            keys.emplace_back(name);
    }
    return keys;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    if (HasLineBreak(section) || section.find(']') != npos)
        throw std::invalid_argument("Invalid ini section name: " + std::string(section));
    // Refuses keys that would not read back as themselves: "a=b" would become the key "a", and
    // ";a" a comment. The checks come before any change, so a throw leaves the lines as they were.
    if (HasLineBreak(key) || key.find('=') != npos || key.empty() || Trim(key) != key || key.front() == '[' ||
        IsComment(key))
        throw std::invalid_argument("Invalid ini key name: " + std::string(key));
    if (HasLineBreak(value))
        throw std::invalid_argument("Invalid ini value for key " + std::string(key) +
                                    ": it holds a line break");

    if (const size_t i = FindKey(section, key); i != npos) {
        auto& text = lines_[i].text;
        // Blanks after the '=' are kept: in "a =  1" start moves from 3 to 5, and writing 2 gives
        // "a =  2". An equal value leaves the line alone, trailing blanks included.
        size_t start = text.find('=') + 1;
        while (start < text.size() && (text[start] == ' ' || text[start] == '\t'))
            ++start;
        if (Trim(std::string_view(text).substr(start)) != value)
            text = text.substr(0, start) + std::string(value);
        return;
    }

    const std::string eol = NewLineEnd();
    Line entry{std::string(key) + "=" + std::string(value), eol};
    if (const size_t header = FindSection(section); header != npos) {
        // The entry goes after the last line that is neither blank nor a comment, so that comments
        // above the next header stay with that header. With "[a]", "x=1", "", "; note", "[b]", at
        // ends as 2, right below "x=1".
        size_t at = header + 1;
        for (size_t i = header + 1, end = SectionEnd(header); i < end; ++i) {
            auto t = Trim(lines_[i].text);
            if (!t.empty() && !IsComment(t))
                at = i + 1;
        }
        // The line above may be the file's last, without a break; the entry would otherwise run on
        // from its text.
        if (lines_[at - 1].eol.empty())
            lines_[at - 1].eol = eol;
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::move(entry));
        return;
    }

    if (!lines_.empty()) {
        if (lines_.back().eol.empty())
            lines_.back().eol = eol;
        // A blank line sets the new section apart, unless the file already ends in one.
        if (!Trim(lines_.back().text).empty())
            lines_.push_back({{}, eol});
    }
    lines_.push_back({"[" + std::string(section) + "]", eol});
    lines_.push_back(std::move(entry));
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, int32_t value) {
    WriteString(section, key, std::to_string(value));
}

Result<void> IniFile::Save() const {
    if (!loadError_.empty())
        return Error{0, fileName_,
                     "Unable to write to " + fileName_ + ": the file exists but could not be read (" +
                         loadError_ + ")"};
    // bom_ is empty if the file had no mark, so none is added.
    std::string bytes = bom_;
    for (const auto& line : lines_)
        bytes += line.text + line.eol;
    if (const Result<void> r = WriteFileAtomic(fileName_, bytes); !r.ok())
        return Error{r.code(), fileName_, "Unable to write to " + fileName_ + ": " + r.error().Text};
    return {};
}

} // namespace platform
