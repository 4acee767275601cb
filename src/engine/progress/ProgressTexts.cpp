#include "engine/progress/ProgressTexts.h"

#include "platform/LocaleText.h"
#include "platform/NumberText.h"

#include <array>
#include <charconv>
#include <cmath>

namespace tolva {
namespace {

// Digits of a non-negative magnitude grouped by blanks.
std::string GroupDigits(std::string digits) {
    for (auto i = static_cast<std::ptrdiff_t>(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(static_cast<size_t>(i), 1, ' ');
    return digits;
}

std::string GroupedInteger(int64_t value) {
    const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    return (value < 0 ? "-" : "") + GroupDigits(std::to_string(magnitude));
}

// The integer and two-decimal parts of |v|, rounded half away from zero on the value's first 18
// significant digits, as the number masks of the Windows runtime round.
struct TwoDecimals {
    bool negative = false;
    std::string integer;  // without leading zeros; empty when below 1
    std::string decimals; // zero to two digits, no trailing zeros
};

TwoDecimals RoundToTwoDecimals(double v) {
    TwoDecimals out;
    out.negative = v < 0;
    std::array<char, 64> buf{};
    auto res =
        std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(v), std::chars_format::scientific, 17);
    std::string_view sci(buf.data(), static_cast<size_t>(res.ptr - buf.data()));
    const auto e = sci.find('e');
    int exponent = 0;
    std::from_chars(sci.data() + e + (sci[e + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exponent);
    std::string digits;
    for (char c : sci.substr(0, e))
        if (c != '.')
            digits += c;

    // Place the digits around the decimal point: digits[k] has the weight 10^(exponent - k).
    std::string fixed; // integer digits followed by exactly three decimals
    for (int weight = std::max(exponent, 0); weight >= -3; --weight) {
        const int k = exponent - weight;
        fixed += (k >= 0 && k < static_cast<int>(digits.size())) ? digits[static_cast<size_t>(k)] : '0';
    }
    const bool roundUp = fixed.back() >= '5';
    fixed.pop_back();
    if (roundUp) {
        size_t i = fixed.size();
        while (i > 0 && fixed[i - 1] == '9')
            fixed[--i] = '0';
        if (i == 0)
            fixed.insert(fixed.begin(), '1');
        else
            ++fixed[i - 1];
    }
    out.integer = fixed.substr(0, fixed.size() - 2);
    out.decimals = fixed.substr(fixed.size() - 2);
    while (!out.decimals.empty() && out.decimals.back() == '0')
        out.decimals.pop_back();
    while (!out.integer.empty() && out.integer.front() == '0')
        out.integer.erase(out.integer.begin());
    if (out.integer.empty() && out.decimals.empty())
        out.negative = false;
    return out;
}

std::string NumberText(const TwoDecimals& n, bool grouped) {
    std::string text = n.negative ? "-" : "";
    text += grouped ? GroupDigits(n.integer) : n.integer;
    if (!n.decimals.empty())
        text += platform::LocaleDecimalSeparator() + n.decimals;
    return text;
}

std::string ScaledText(double v, const std::array<const char*, 5>& units) {
    for (const char* unit : units) {
        // The nearest integer, ties to even, decides whether the value still fits in three characters.
        const double nearest = std::nearbyint(v);
        if (std::fabs(nearest) < 1e18 && std::to_string(static_cast<int64_t>(nearest)).size() < 4)
            return NumberText(RoundToTwoDecimals(v), false) + " " + unit;
        if (unit != units.back())
            v /= 1024;
    }
    return NumberText(RoundToTwoDecimals(v), true) + " " + units.back();
}

} // namespace

std::string FormatCount(int64_t value) {
    return GroupedInteger(value);
}

std::optional<int32_t> ParseSpacedInteger(std::string_view text) {
    std::string compact;
    for (char c : text)
        if (c != ' ')
            compact += c;
    return platform::ParseInt32(compact);
}

std::string FormatSize(int64_t bytes) {
    return ScaledText(static_cast<double>(bytes), {"B", "KB", "MB", "GB", "TB"});
}

std::string FormatSpeed(int64_t bytes, int64_t elapsedMs) {
    const double rate =
        elapsedMs > 0 ? static_cast<double>(bytes) / static_cast<double>(elapsedMs) * 1000 : 0.0;
    return ScaledText(rate, {"B/s", "KB/s", "MB/s", "GB/s", "TB/s"});
}

std::string FormatDuration(int64_t ms) {
    if (ms < 0)
        return "-" + FormatDuration(ms == INT64_MIN ? INT64_MAX : -ms);
    const int64_t seconds = ms / 1000;
    const int64_t minutes = seconds / 60;
    const int64_t hours = minutes / 60;
    auto twoDigits = [](int64_t n) { return std::string(n < 10 ? "0" : "") + std::to_string(n); };
    return GroupedInteger(hours) + ":" + twoDigits(minutes % 60) + ":" + twoDigits(seconds % 60);
}

std::string FormatClock(int64_t ms) {
    return platform::LocaleClockText(ms);
}

} // namespace tolva
