#pragma once

// One ini file held in memory: the reader and writer of tolva.ini, vlm.ini and controller.ini.
//
// Names of sections and keys are found without regard to ASCII letter case, as Windows profile files
// are; when a section or key occurs twice the first one counts. Values are bytes, never re-encoded; they
// are read trimmed of blanks and tabs. Lines starting with ';' or '#' are comments. Writing changes only
// the line of the key written: every other section, key, comment, blank line and line end stays as it
// was, byte for byte. A new key goes after the last entry of its section, a new section at the end of the
// file after one blank line.
//
// Line ends: CR LF and LF are both read. A new line takes the style of the file's first line end, so a
// file edited by hand on Linux stays LF and one from Windows stays CR LF; a new file gets CR LF, as the
// Windows profile functions write it.

#include "platform/Result.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class IniFile {
public:
    /// Reads the file. A missing file, or one that cannot be read, is an empty file; Save refuses to
    /// replace one that exists but could not be read, so that its contents are not lost.
    explicit IniFile(std::string fileName);

    const std::string& FileName() const { return fileName_; }

    std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const;

    /// The value as StrToIntDef reads it (see ParseInt32): anything else, or an overflow, gives def.
    int32_t ReadInteger(std::string_view section, std::string_view key, int32_t def) const;

    bool HasKey(std::string_view section, std::string_view key) const;

    /// Key names of a section in file order, as the file spells them; empty for a missing section.
    std::vector<std::string> SectionKeys(std::string_view section) const;

    /// Sets a value in memory; Save writes it. Names and values that would break the file's line
    /// structure (a line break anywhere, "]" in a section name, "=" in a key, a key that is empty,
    /// starts with "[", ";" or "#" or has blanks around it) throw std::invalid_argument.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, int32_t value);

    /// Writes the whole file through a temporary file and a rename, so that a failure leaves the old
    /// file whole. The error's text names the file.
    Result<void> Save() const;

private:
    struct Line {
        std::string text; // without its line end
        std::string eol;  // "\r\n", "\n", or empty for a last line without one
    };

    size_t FindSection(std::string_view section) const;
    size_t SectionEnd(size_t header) const;
    size_t FindKey(std::string_view section, std::string_view key) const;
    std::string NewLineEnd() const;

    std::string fileName_;
    std::string bom_;
    std::vector<Line> lines_;
    std::string loadError_;
};

} // namespace platform
