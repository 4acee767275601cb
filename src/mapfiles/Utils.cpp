#include "mapfiles/Utils.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace mapfiles {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

/// The value of a line for the key, or false when the line does not have the key.
bool LineKeyValue(std::string_view line, std::string_view key, std::string_view& value) {
    // The first byte rejects most lines before a full comparison.
    if (line.size() <= key.size())
        return false;
    if (!key.empty() && (line[0] != key[0] || line.compare(0, key.size(), key) != 0))
        return false;
    size_t comma = line.find(',', key.size());
    if (comma == std::string_view::npos)
        return false;
    value = Trim(line.substr(comma + 1));
    return true;
}

/// The line at or after pos that has the key, or -1.
int FindKeyLine(const TLines& lines, std::string_view key, int pos, std::string_view& value) {
    if (pos < 0)
        pos = 0;
    for (size_t i = static_cast<size_t>(pos); i < lines.size(); ++i)
        if (LineKeyValue(lines[i], key, value))
            return static_cast<int>(i);
    return -1;
}

std::string RemoveBlanks(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s)
        if (!IsBlank(c))
            out += c;
    return out;
}

int32_t PointField(const TFields& fields, size_t i, std::string_view line) {
    int32_t v = 0;
    std::string text = RemoveBlanks(fields[i]);
    if (!TryStrToInt(text, v))
        throw ConvertError("'" + text + "' is not a valid integer in the line \"" + std::string(line) + "\"");
    return v;
}

/// Roughly the power of ten of a well-formed decimal number (the exponent of its first significant
/// digit), saturated; only its sign matters, to tell overflow from underflow.
int64_t DecimalMagnitude(std::string_view number) {
    int64_t intDigits = 0, leadingFractionZeros = 0, exponent = 0;
    bool significant = false, fraction = false;
    size_t i = 0;
    for (; i < number.size() && number[i] != 'e' && number[i] != 'E'; ++i) {
        char c = number[i];
        if (c == '-') {
            continue;
        } else if (c == '.') {
            fraction = true;
        } else if (!significant && c == '0') {
            if (fraction)
                ++leadingFractionZeros;
        } else {
            significant = true;
            if (!fraction)
                ++intDigits;
        }
    }
    if (i < number.size()) {
        bool negative = false;
        ++i;
        if (i < number.size() && (number[i] == '+' || number[i] == '-'))
            negative = number[i++] == '-';
        for (; i < number.size(); ++i)
            exponent = std::min<int64_t>(exponent * 10 + (number[i] - '0'), int64_t{1} << 40);
        if (negative)
            exponent = -exponent;
    }
    int64_t base = intDigits > 0 ? intDigits - 1 : -leadingFractionZeros - 1;
    return base + exponent;
}

} // namespace

std::string_view Trim(std::string_view s) {
    auto trimmed = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (!s.empty() && trimmed(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && trimmed(s.back()))
        s.remove_suffix(1);
    return s;
}

TLines SplitLines(std::string_view bytes) {
    TLines lines;
    lines.AssignBytes(std::string(bytes));
    return lines;
}

TFields SplitByComma(std::string_view text) {
    TFields fields;
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        std::string field;
        if (text[i] == '"') {
            ++i;
            while (i < n) {
                if (text[i] == '"') {
                    if (i + 1 < n && text[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += text[i++];
            }
            while (i < n && text[i] != ',')
                ++i;
        } else {
            size_t end = text.find(',', i);
            if (end == std::string_view::npos)
                end = n;
            field.assign(text.substr(i, end - i));
            i = end;
        }
        fields.push_back(std::move(field));
        if (i < n) {
            ++i; // the comma
            if (i == n)
                fields.emplace_back();
        }
    }
    return fields;
}

std::string GetKeyValue(const TLines& lines, std::string_view key) {
    std::string_view value;
    return FindKeyLine(lines, key, 0, value) >= 0 ? std::string(value) : std::string();
}

std::string FindKeyValue(const TLines& lines, std::string_view key, int& pos) {
    std::string_view value;
    int line = FindKeyLine(lines, key, pos, value);
    if (line < 0)
        return {};
    pos = line;
    return std::string(value);
}

bool ReadMMPXY(const TLines& lines, std::vector<TMMPXY>& points) {
    int pos = 0;
    int32_t count = 0;
    if (!TryStrToInt(FindKeyValue(lines, "MMPNUM", pos), count))
        return false;
    if (count < 0)
        throw ConvertError("negative point count " + std::to_string(count) + " in \"MMPNUM\"");
    // A count larger than the lines that follow cannot be read completely; sizing the array by it
    // would let one bad number claim gigabytes.
    size_t room = lines.size() - static_cast<size_t>(pos) - 1;
    points.assign(std::min(static_cast<size_t>(count), room), TMMPXY{});
    for (int32_t i = 1; i <= count; ++i) {
        ++pos;
        std::string value = FindKeyValue(lines, "MMPXY", pos);
        if (value.empty())
            return false;
        TFields fields = SplitByComma(value);
        const std::string_view line = lines[static_cast<size_t>(pos)];
        if (fields.empty() || PointField(fields, 0, line) != i)
            return false;
        if (fields.size() < 3)
            throw ConvertError("too few fields in the line \"" + std::string(line) + "\"");
        points[static_cast<size_t>(i - 1)] = TMMPXY{PointField(fields, 1, line), PointField(fields, 2, line)};
    }
    return true;
}

std::string ExtractImageName(std::string_view path) {
    size_t p = path.find_last_of("/\\:");
    return std::string(p == std::string_view::npos ? path : path.substr(p + 1));
}

std::string ExtractImageDir(std::string_view path) {
    size_t p = path.find_last_of("/\\:");
    if (p == std::string_view::npos)
        return {};
    auto isSep = [](char c) { return c == '/' || c == '\\' || c == ':'; };
    if (p > 0 && (path[p] == '/' || path[p] == '\\') && !isSep(path[p - 1]))
        return std::string(path.substr(0, p));
    return std::string(path.substr(0, p + 1));
}

bool SetKeyValue(TLines& lines, std::string_view key, std::string_view value, int& pos) {
    std::string_view old;
    int line = FindKeyLine(lines, key, pos, old);
    if (line < 0)
        return false;
    std::string fresh;
    fresh.reserve(key.size() + 1 + value.size());
    fresh.append(key).append(",").append(value);
    lines.Set(static_cast<size_t>(line), fresh);
    pos = line;
    return true;
}

bool WriteMMPXY(TLines& lines, const std::vector<TMMPXY>& points) {
    int pos = 0;
    int32_t count = 0;
    if (!TryStrToInt(FindKeyValue(lines, "MMPNUM", pos), count))
        return false;
    SetKeyValue(lines, "MMPNUM", std::to_string(points.size()), pos);

    // From the count line on, the run of "MMPXY" lines goes, then the run of "MMPLL" lines after
    // the last of those. A run reaches up to the first such line without a value. The lines are
    // marked first and dropped in one pass, so that a file with very many points costs no more
    // than reading it.
    std::vector<bool> drop(lines.size(), false);
    size_t from = static_cast<size_t>(pos);
    size_t lastDropped = 0;
    bool removed = false;
    for (const char* key : {"MMPXY", "MMPLL"}) {
        std::string_view value;
        for (size_t i = from; i < lines.size(); ++i) {
            if (!LineKeyValue(lines[i], key, value))
                continue;
            if (value.empty())
                break;
            drop[i] = true;
            lastDropped = i;
            removed = true;
        }
        if (removed)
            from = lastDropped + 1;
    }

    // The new point lines go where the last removed line stood, or right after the count line
    // when none went; insertAt counts the kept lines before that place.
    size_t insertAt = static_cast<size_t>(pos) + 1;
    if (removed) {
        insertAt = 0;
        for (size_t i = 0; i < lastDropped; ++i)
            insertAt += drop[i] ? 0 : 1;
    }
    TLines rewritten;
    bool added = false;
    auto addPoints = [&] {
        for (size_t i = 0; i < points.size(); ++i)
            rewritten.push_back("MMPXY," + std::to_string(i + 1) + "," + std::to_string(points[i].X) + "," +
                                std::to_string(points[i].Y));
        added = true;
    };
    size_t kept = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (kept == insertAt && !added)
            addPoints();
        if (!drop[i]) {
            rewritten.push_back(lines[i]);
            ++kept;
        }
    }
    if (!added)
        addPoints();
    lines = std::move(rewritten);
    return true;
}

bool TryStrToInt(std::string_view text, int32_t& value) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty())
        return false;
    int64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
        if (v > int64_t{std::numeric_limits<int32_t>::max()} + 1)
            return false;
    }
    if (negative)
        v = -v;
    if (v > std::numeric_limits<int32_t>::max())
        return false;
    value = static_cast<int32_t>(v);
    return true;
}

bool TryStrToFloat(std::string_view text, float& value) {
    // Check the form first: from_chars also takes "inf", "nan" and hexadecimal forms.
    size_t i = 0;
    const size_t n = text.size();
    auto digits = [&] {
        size_t from = i;
        while (i < n && text[i] >= '0' && text[i] <= '9')
            ++i;
        return i - from;
    };
    if (i < n && (text[i] == '+' || text[i] == '-'))
        ++i;
    size_t mantissa = digits();
    if (i < n && text[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0)
        return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            ++i;
        if (digits() == 0)
            return false;
    }
    if (i != n)
        return false;

    std::string_view number = text;
    if (number.front() == '+')
        number.remove_prefix(1);
    double d = 0;
    auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), d);
    if (ec == std::errc::result_out_of_range) {
        // Too small to represent is zero in single precision anyway; too large does not fit.
        if (DecimalMagnitude(number) > 0)
            return false;
        d = 0;
    } else if (ec != std::errc() || end != number.data() + number.size()) {
        return false;
    }
    if (std::abs(d) > double{FLT_MAX})
        return false;
    value = static_cast<float>(d);
    return true;
}

} // namespace mapfiles
