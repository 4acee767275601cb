/*
 * Turns journal records into lines of text and reads a whole manifest back into entries. A record
 * is one line: its kind, then fields parted by tabs, with free text escaped so that it holds
 * neither separator. The record functions only build strings; TJournal appends them and decides
 * when they reach the disk. ParseManifest goes the other way and hands complete lines to
 * ParseRecord, which adds an entry or, for an "after" record, completes one read earlier. Both
 * directions rely on the same field order, so a change to one needs the same change in the other.
 */
#include "operations/JournalManifest.h"

#include "platform/NumberText.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <map>

namespace velmora::journal {
namespace {

// ParseManifest compares the whole first line with this, so any change to the text makes it reject
// the manifests already on disk.
constexpr const char* kFirstLine = "velmora-journal 1";

// Tab and newline would split a field or a record, and a bare percent would read back as an
// escape: "a<tab>5%" becomes "a%095%25". All other bytes pass as they are.
std::string Escaped(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '%':
            out += "%25";
            break;
        case '\t':
            out += "%09";
            break;
        case '\n':
            out += "%0A";
            break;
        case '\r':
            out += "%0D";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::optional<std::string> Unescaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must lie within the text: "%2" has size 2, so 0 + 2 >= 2 refuses it, while
        // "%25" passes.
        if (i + 2 >= text.size())
            return std::nullopt;
        const int hi = platform::HexDigit(text[i + 1]), lo = platform::HexDigit(text[i + 2]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

// The bytes are taken as unsigned char because a negative char would give a negative index after
// the shift. Byte 0xE9 gives "e9".
std::string Hex(std::string_view bytes) {
    constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

std::optional<std::string> FromHex(std::string_view hex) {
    if (hex.size() % 2 != 0)
        return std::nullopt;
    std::string out;
    out.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int hi = platform::HexDigit(hex[i]), lo = platform::HexDigit(hex[i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
    }
    return out;
}

// Fills three fields, which ParseFacts reads back: device:inode, the size in decimal and the hash
// as 16 hex digits, for which the buffer has 17 places with the ending zero.
std::string FactsFields(const TFileFacts& f) {
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(f.Hash));
    return std::to_string(f.Id.Device) + ":" + std::to_string(f.Id.Inode) + "\t" + std::to_string(f.Size) +
           "\t" + hash;
}

// Padding to nine digits makes the part after the dot a true decimal fraction: 5 s and 42 ns give
// "5.000000042". ParseTime reads that part as a plain count of nanoseconds, so an unpadded
// fraction would not be scaled.
std::string TimeField(const platform::FileTime& t) {
    char nanoseconds[16];
    std::snprintf(nanoseconds, sizeof nanoseconds, "%09d", static_cast<int>(t.Nanoseconds));
    return std::to_string(t.Seconds) + "." + nanoseconds;
}

// Empty fields are kept and an empty line gives one empty field, so the result has at least one
// element and ParseRecord may read f[0] unasked. The views point into the line and last no longer
// than its text.
std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    while (true) {
        const size_t tab = line.find('\t', start);
        fields.push_back(
            line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos)
            return fields;
        start = tab + 1;
    }
}

// The whole field must be the number: "12x" fails, as does a value too large for T. On failure
// value may already be overwritten, here with 12.
template <class T> bool Number(std::string_view text, T& value, int base = 10) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value, base);
    return ec == std::errc() && ptr == end && !text.empty();
}

bool ParseFacts(const std::vector<std::string_view>& f, size_t at, TFileFacts& facts) {
    if (f.size() < at + 3)
        return false;
    const std::string_view id = f[at];
    const size_t colon = id.find(':');
    return colon != std::string_view::npos && Number(id.substr(0, colon), facts.Id.Device) &&
           Number(id.substr(colon + 1), facts.Id.Inode) && Number(f[at + 1], facts.Size) &&
           Number(f[at + 2], facts.Hash, 16);
}

bool ParseTime(std::string_view text, platform::FileTime& t) {
    const size_t dot = text.find('.');
    return dot != std::string_view::npos && Number(text.substr(0, dot), t.Seconds) &&
           Number(text.substr(dot + 1), t.Nanoseconds);
}

bool ParseText(std::string_view field, std::string& text) {
    std::optional<std::string> t = Unescaped(field);
    if (!t)
        return false;
    text = std::move(*t);
    return true;
}

// Reads one record into manifest; false when it is malformed.
bool ParseRecord(std::string_view line, TManifest& m, std::map<int, size_t>& byNumber) {
    const std::vector<std::string_view> f = Fields(line);
    const std::string_view kind = f[0];
    if (kind == "command" && f.size() == 2)
        return ParseText(f[1], m.Command);
    if (kind == "time" && f.size() == 2)
        return ParseText(f[1], m.Time);
    if (kind == "undoes" && f.size() == 2)
        return ParseText(f[1], m.Undoes);
    // The folder is added before its text is checked; on failure ParseManifest drops the whole
    // manifest, so the empty one is never seen.
    if (kind == "folder" && f.size() == 2)
        return ParseText(f[1], m.Folders.emplace_back());
    if (kind == "done" && f.size() == 1) {
        m.Complete = true;
        return true;
    }
    TEntry e;
    if (f.size() < 2 || !Number(f[1], e.Number))
        return false;
    // Makes no entry of its own: it completes the one with its number, which must stand earlier in
    // the manifest.
    if (kind == "after") {
        auto found = byNumber.find(e.Number);
        if (found == byNumber.end())
            return false;
        TEntry& entry = m.Entries[found->second];
        // "=" comes from UntouchedRecord: the bytes were kept, but the command did not change the
        // file or a newer "before" record replaced this one.
        if (f.size() == 3 && f[2] == "=") {
            entry.Untouched = true;
            return true;
        }
        // "-" says that nothing had the file's name any more when the change was recorded, as
        // after a removal.
        if (f.size() == 3 && f[2] == "-") {
            entry.After = std::optional<TFileFacts>();
            return true;
        }
        TFileFacts after;
        if (f.size() != 5 || !ParseFacts(f, 2, after))
            return false;
        entry.After = std::optional<TFileFacts>(after);
        return true;
    }
    if (kind == "created" || kind == "folder-made") {
        e.Kind = kind == "created" ? TEntryKind::Created : TEntryKind::FolderMade;
        if (f.size() != 6 || !ParseText(f[2], e.Path) || !ParseFacts(f, 3, e.Before))
            return false;
    } else if (kind == "folder-removed") {
        e.Kind = TEntryKind::FolderRemoved;
        if (f.size() != 3 || !ParseText(f[2], e.Path))
            return false;
    } else if (kind == "renamed") {
        e.Kind = TEntryKind::Renamed;
        if (f.size() != 7 || !ParseText(f[2], e.Path) || !ParseText(f[3], e.NewPath) ||
            !ParseFacts(f, 4, e.Before))
            return false;
    } else if (kind == "before") {
        e.Kind = TEntryKind::Changed;
        size_t xattrs = 0;
        platform::TFileAttributes& a = e.Attributes;
        // Fields 3 to 5 are the facts, 6 the mode in octal, 7 and 8 owner and group, 9 and 10 the
        // times, 11 the offset and 12 the count of extended attributes. The size is tested first,
        // since the fixed fields are read by index.
        if (f.size() < 13 || !ParseText(f[2], e.Path) || !ParseFacts(f, 3, e.Before) ||
            !Number(f[6], a.Mode, 8) || !Number(f[7], a.Owner) || !Number(f[8], a.Group) ||
            !ParseTime(f[9], a.Accessed) || !ParseTime(f[10], a.Modified) || !Number(f[11], e.Offset) ||
            !Number(f[12], xattrs) || f.size() != 13 + 2 * xattrs)
            return false;
        for (size_t i = 0; i < xattrs; ++i) {
            platform::TExtendedAttribute x;
            std::optional<std::string> value = FromHex(f[14 + 2 * i]);
            if (!ParseText(f[13 + 2 * i], x.Name) || !value)
                return false;
            x.Value = std::move(*value);
            a.Extended.push_back(std::move(x));
        }
    } else {
        return false;
    }
    // An index rather than a pointer, since Entries goes on growing. Should a number come twice,
    // both entries stay and later "after" records go to the second.
    byNumber[e.Number] = m.Entries.size();
    m.Entries.push_back(std::move(e));
    return true;
}

} // namespace

std::string HeaderRecord(const std::string& command, const std::string& time) {
    return std::string(kFirstLine) + "\ncommand\t" + Escaped(command) + "\ntime\t" + Escaped(time) + "\n";
}

std::string FolderRecord(const std::string& folder) {
    return "folder\t" + Escaped(folder) + "\n";
}

std::string UndoesRecord(const std::string& batch) {
    return "undoes\t" + Escaped(batch) + "\n";
}

// An offset of -1 is written for a file whose bytes were copied apart instead of into the data
// file. Each extended attribute adds two fields, the name and the value in hex, to the 13 fixed
// ones: two attributes make 17.
std::string BeforeRecord(const TEntry& e) {
    const platform::TFileAttributes& a = e.Attributes;
    char mode[16];
    std::snprintf(mode, sizeof mode, "%o", a.Mode);
    std::string r = "before\t" + std::to_string(e.Number) + "\t" + Escaped(e.Path) + "\t" +
                    FactsFields(e.Before) + "\t" + mode + "\t" + std::to_string(a.Owner) + "\t" +
                    std::to_string(a.Group) + "\t" + TimeField(a.Accessed) + "\t" + TimeField(a.Modified) +
                    "\t" + std::to_string(e.Offset) + "\t" + std::to_string(a.Extended.size());
    for (const auto& x : a.Extended)
        r += "\t" + Escaped(x.Name) + "\t" + Hex(x.Value);
    return r + "\n";
}

std::string AfterRecord(int number, const std::optional<TFileFacts>& after) {
    return "after\t" + std::to_string(number) + "\t" + (after ? FactsFields(*after) : std::string("-")) +
           "\n";
}

std::string UntouchedRecord(int number) {
    return "after\t" + std::to_string(number) + "\t=\n";
}

std::string CreatedRecord(const TEntry& e) {
    return "created\t" + std::to_string(e.Number) + "\t" + Escaped(e.Path) + "\t" + FactsFields(e.Before) +
           "\n";
}

// The journal fills in only the folder's identity, but size and hash are written too, because the
// parser expects the same six fields as for "created".
std::string FolderMadeRecord(const TEntry& e) {
    return "folder-made\t" + std::to_string(e.Number) + "\t" + Escaped(e.Path) + "\t" +
           FactsFields(e.Before) + "\n";
}

std::string FolderRemovedRecord(const TEntry& e) {
    return "folder-removed\t" + std::to_string(e.Number) + "\t" + Escaped(e.Path) + "\n";
}

// The old path comes first, then the new one. The journal does not read a moved file's bytes, so
// the hash field holds zeros and says nothing about the content.
std::string RenamedRecord(const TEntry& e) {
    return "renamed\t" + std::to_string(e.Number) + "\t" + Escaped(e.Path) + "\t" + Escaped(e.NewPath) +
           "\t" + FactsFields(e.Before) + "\n";
}

// Written last, when the batch ends. A manifest without it still parses, but Complete is not set
// by any record.
std::string DoneRecord() {
    return "done\n";
}

platform::Result<TManifest> ParseManifest(const std::string& text) {
    TManifest m;
    std::map<int, size_t> byNumber;
    size_t start = 0;
    bool first = true;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        // Only the last line can lack its newline, and it is dropped without an error; the records
        // before it still count.
        if (end == std::string::npos)
            break; // a record cut short by a crash: what it began was never done
        const std::string_view line(text.data() + start, end - start);
        start = end + 1;
        if (first) {
            if (line != kFirstLine)
                return platform::Error{EINVAL, {}, "is no journal manifest"};
            first = false;
            continue;
        }
        if (!ParseRecord(line, m, byNumber))
            return platform::Error{EINVAL, {}, "has a malformed record: " + std::string(line.substr(0, 80))};
    }
    // Also reached when the first line itself was cut short, as no complete line was read then.
    if (first)
        return platform::Error{EINVAL, {}, "is empty"};
    return m;
}

} // namespace velmora::journal
