/*
 * Converts between numbers and text by scanning the characters itself, so that only the decimal
 * separator depends on the locale. Integers are accumulated digit by digit against a limit.
 * Doubles pass through the charconv functions both ways: going out, their scientific form is taken
 * apart and laid out anew; coming in, the text is first rebuilt in the form they read. Both ways
 * ask LocaleDecimalSeparator on each call, so a fraction reads back only under the separator it
 * was written with.
 */
#include "platform/NumberText.h"

#include "platform/LocaleText.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace platform {
namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

int HexDigit(char c) {
    if (IsDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<int32_t> ParseInt32(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    const bool hex = !text.empty() && text.front() == '$';
    if (hex)
        text.remove_prefix(1);
    // Catches a lone sign or "$" too, which the loop would otherwise turn into 0.
    if (text.empty())
        return std::nullopt;

    // Accumulate in 64 bits; stop as soon as the value can no longer fit.
    const int64_t limit = hex ? int64_t{0xFFFFFFFF} : (negative ? int64_t{1} << 31 : (int64_t{1} << 31) - 1);
    // Checked after each digit, the value never exceeds the limit by more than one step, so 64
    // bits cannot overflow.
    int64_t value = 0;
    for (char c : text) {
        const int d = hex ? HexDigit(c) : (IsDigit(c) ? c - '0' : -1);
        if (d < 0)
            return std::nullopt;
        value = value * (hex ? 16 : 10) + d;
        if (value > limit)
            return std::nullopt;
    }
    // $FFFFFFFF is 4294967295 here and becomes -1; a sign applies afterwards, so -$FFFFFFFF gives
    // 1.
    if (hex)
        value = static_cast<int32_t>(static_cast<uint32_t>(value));
    return static_cast<int32_t>(negative ? -value : value);
}

std::string FloatToText(double value) {
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    // Negative zero compares equal to 0 as well, so it loses its sign here.
    if (value == 0)
        return "0";

    // Fifteen significant digits, then laid out by hand so that neither the C library's locale nor its
    // exponent style ("e-05") leaks into the text.
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    std::string_view sci(buf, static_cast<size_t>(res.ptr - buf));
    std::string out;
    if (sci.front() == '-') {
        out += '-';
        sci.remove_prefix(1);
    }
    const auto e = sci.find('e');
    int exponent = 0;
    // from_chars takes a '-' but no '+', so a plus sign has to be skipped.
    std::from_chars(sci.data() + e + (sci[e + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exponent);
    std::string digits;
    for (char c : sci.substr(0, e))
        if (IsDigit(c))
            digits += c;
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    const std::string sep = LocaleDecimalSeparator();
    // The exponent is read after rounding to 15 digits, so a value that rounds up to 1E15 already
    // takes this form.
    if (exponent < -5 || exponent >= 15) {
        out += digits.front();
        if (digits.size() > 1)
            out += sep + digits.substr(1);
        out += 'E' + std::to_string(exponent);
    } else if (exponent < 0) {
        // 0.00012 has the digits "12" and exponent -4: three zeros follow the separator, then the
        // digits.
        out += '0' + sep + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    } else {
        const auto intDigits = static_cast<size_t>(exponent) + 1;
        // 1200 has the digits "12" and exponent 3, so two zeros fill up its four integer digits.
        if (digits.size() <= intDigits) {
            out += digits + std::string(intDigits - digits.size(), '0');
        } else {
            out += digits.substr(0, intDigits) + sep + digits.substr(intDigits);
        }
    }
    return out;
}

std::optional<double> TextToFloat(std::string_view text) {
    auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);

    // Rebuild the text in the one form from_chars reads: '.' as separator, no '+' sign.
    const std::string sep = LocaleDecimalSeparator();
    std::string plain;
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-')
            plain += '-';
        ++i;
    }
    size_t mantissaDigits = 0;
    bool seenSeparator = false;
    while (i < text.size()) {
        if (IsDigit(text[i])) {
            plain += text[i++];
            ++mantissaDigits;
        } else if (!seenSeparator && !sep.empty() && text.substr(i, sep.size()) == sep) {
            plain += '.';
            i += sep.size();
            seenSeparator = true;
        } else {
            break;
        }
    }
    // Rejects a lone separator, and also "INF" and "NAN", so those results of FloatToText do not
    // read back.
    if (mantissaDigits == 0)
        return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        plain += 'e';
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            plain += text[i++];
        size_t expDigits = 0;
        while (i < text.size() && IsDigit(text[i])) {
            plain += text[i++];
            ++expDigits;
        }
        if (expDigits == 0)
            return std::nullopt;
    }
    if (i != text.size())
        return std::nullopt;

    double value = 0;
    auto res = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    // A number too large or too small for a double sets ec, so it gives no value instead of
    // infinity or 0.
    if (res.ec != std::errc() || res.ptr != plain.data() + plain.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace platform
