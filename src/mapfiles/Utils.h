#pragma once

// Reading and editing the lines of a calibration file.
//
// A line has key K when it starts with exactly K (letter case heeded) and a comma stands somewhere
// after K; the key's value is everything after that comma with leading and trailing blanks and
// control characters removed. Only the first line that has the key counts, and the key is matched
// as a prefix: "MM1BX,3" has the key "MM1B" too. Line positions are 0-based.

#include "mapfiles/MapItem.h"

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace mapfiles {

/// A text that should hold a number and does not (or holds one too large for its type).
class ConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The fields of one line.
using TFields = std::vector<std::string>;

/// Cuts the bytes of a file into lines at CR LF, a lone CR or a lone LF. The last line needs no
/// line break; a NUL byte ends the text.
TLines SplitLines(std::string_view bytes);

/// The fields of a comma-separated text. Fields keep their blanks; an empty text gives no field; a
/// comma at the end gives a last empty field. A field that starts with a double quote runs to the
/// matching quote ("" inside stands for one quote); the quotes are dropped, and so is anything
/// between the closing quote and the next comma.
TFields SplitByComma(std::string_view text);

/// A field without the blanks and control characters around it ("  34.1564" gives "34.1564").
std::string_view Trim(std::string_view s);

/// The value of the first line that has the key, or empty when no line has it.
std::string GetKeyValue(const TLines& lines, std::string_view key);

/// The value of the first line at or after pos that has the key; pos is set to that line.
/// When no line has it, returns empty and leaves pos alone. A pos past the end finds nothing.
std::string FindKeyValue(const TLines& lines, std::string_view key, int& pos);

/// Reads the moving-map border: the count of "MMPNUM" and one "MMPXY" line per point after it,
/// numbered from 1. Returns false (array untouched) when "MMPNUM" is missing or not a number, and
/// false when a point line is missing or carries the wrong number; then the array holds the points
/// read before that, the rest zero. Throws ConvertError for a negative count, a point line with
/// fewer than three fields or a field that is not an integer.
bool ReadMMPXY(const TLines& lines, std::vector<TMMPXY>& points);

/// What follows the last "/", "\" or ":" of an image path, or the whole path.
std::string ExtractImageName(std::string_view path);

/// The directory part of an image path with "/", "\" and ":" as separators: C:\maps\a.png gives
/// C:\maps, C:\a.png gives C:\ (the separator after a drive stays), C:a.png gives C:, a.png gives "".
std::string ExtractImageDir(std::string_view path);

/// Replaces the first line at or after pos that has the key by key + "," + value (whatever
/// followed the key's comma is dropped) and sets pos to it. False, nothing changed, when no line has it.
bool SetKeyValue(TLines& lines, std::string_view key, std::string_view value, int& pos);

/// Rewrites the moving-map border from the points: "MMPNUM" gets their count, the old "MMPXY"
/// and "MMPLL" lines after it go, and one "MMPXY,i,X,Y" line per point takes their place.
/// False, nothing changed, when the file has no "MMPNUM" line with a number.
bool WriteMMPXY(TLines& lines, const std::vector<TMMPXY>& points);

/// Integer conversion of a text: leading blanks, an optional sign, decimal digits and nothing
/// else. False for anything else and for a number outside the 32-bit range.
bool TryStrToInt(std::string_view text, int32_t& value);

/// Decimal number with "." as the separator: optional sign, digits with an optional fraction,
/// optional exponent; no group separators. False for anything else and for a value outside
/// the single-precision range.
bool TryStrToFloat(std::string_view text, float& value);

} // namespace mapfiles
