#include "geo/PlaceText.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace geo {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// The hemisphere letter at either end of the text, taken off it; 0 when there is none.
char TakeHemisphere(std::string_view& s) {
    auto letter = [](char c) {
        const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return u == 'N' || u == 'S' || u == 'E' || u == 'W' ? u : 0;
    };
    if (!s.empty() && letter(s.front())) {
        const char h = letter(s.front());
        s = Trim(s.substr(1));
        return h;
    }
    if (!s.empty() && letter(s.back())) {
        const char h = letter(s.back());
        s = Trim(s.substr(0, s.size() - 1));
        return h;
    }
    return 0;
}

// The marks that end a degree, minute or second field: blanks, the letter d, the degree, ordinal, prime and
// double prime signs in ASCII or UTF-8, and a colon.
size_t MarkLength(std::string_view s) {
    constexpr const char* Marks[] = {
        "\xC2\xB0", "\xC2\xBA", "\xE2\x80\xB2", "\xE2\x80\xB3", "''", "d", "D", "'", "\"", ":", " ", "\t"};
    for (const char* m : Marks) {
        const std::string_view mark(m);
        if (s.substr(0, mark.size()) == mark)
            return mark.size();
    }
    return 0;
}

// The unsigned numbers of the text, with the marks between them; false when something else stands there.
bool SplitNumbers(std::string_view s, std::vector<std::string_view>& numbers) {
    while (!s.empty()) {
        size_t n = 0;
        while (n < s.size() && (std::isdigit(static_cast<unsigned char>(s[n])) || s[n] == '.'))
            ++n;
        if (n == 0)
            return false;
        numbers.push_back(s.substr(0, n));
        s.remove_prefix(n);
        bool marked = false;
        while (size_t m = MarkLength(s)) {
            s.remove_prefix(m);
            marked = true;
        }
        if (!marked && !s.empty())
            return false;
    }
    return true;
}

std::optional<double> Number(std::string_view s, bool whole) {
    if (s.empty() || s.front() == '.' || s.back() == '.' || (whole && s.find('.') != std::string_view::npos))
        return std::nullopt;
    double v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    return v;
}

} // namespace

std::optional<double> ParseAngle(std::string_view text, TAxis axis) {
    std::string_view s = Trim(text);
    const char hemisphere = TakeHemisphere(s);
    if (hemisphere && (hemisphere == 'N' || hemisphere == 'S') != (axis == TAxis::Latitude))
        return std::nullopt;
    bool negative = hemisphere == 'S' || hemisphere == 'W';
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        if (hemisphere)
            return std::nullopt;
        negative = s.front() == '-';
        s = Trim(s.substr(1));
    }
    std::vector<std::string_view> fields;
    if (!SplitNumbers(s, fields) || fields.empty() || fields.size() > 3)
        return std::nullopt;

    // Only the last field may have a fraction; minutes and seconds stay below 60.
    double degrees = 0, unit = 1;
    for (size_t i = 0; i < fields.size(); ++i) {
        const auto v = Number(fields[i], i + 1 < fields.size());
        if (!v || (i > 0 && *v >= 60))
            return std::nullopt;
        degrees += *v / unit;
        unit *= 60;
    }
    if (degrees > (axis == TAxis::Latitude ? 90 : 180))
        return std::nullopt;
    return negative ? -degrees : degrees;
}

std::optional<TLonLat> ParsePlace(std::string_view text) {
    text = Trim(text);
    std::string_view first, second;
    if (const size_t at = text.find_first_of(",;"); at != std::string_view::npos) {
        first = text.substr(0, at);
        second = text.substr(at + 1);
    } else {
        const size_t blank = text.find_first_of(" \t");
        if (blank == std::string_view::npos ||
            Trim(text.substr(blank)).find_first_of(" \t") != std::string_view::npos)
            return std::nullopt;
        first = text.substr(0, blank);
        second = text.substr(blank);
    }
    first = Trim(first);
    second = Trim(second);
    auto isLatitude = [](std::string_view s) {
        const char c =
            static_cast<char>(std::toupper(static_cast<unsigned char>(s.empty() ? ' ' : s.front())));
        const char d =
            static_cast<char>(std::toupper(static_cast<unsigned char>(s.empty() ? ' ' : s.back())));
        return c == 'N' || c == 'S' || d == 'N' || d == 'S';
    };
    if (isLatitude(first))
        std::swap(first, second);
    const auto lon = ParseAngle(first, TAxis::Longitude);
    const auto lat = ParseAngle(second, TAxis::Latitude);
    if (!lon || !lat)
        return std::nullopt;
    return TLonLat{*lon, *lat};
}

} // namespace geo
