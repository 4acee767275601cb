/*
 * Asks the Windows user locale for the separator and the time format, and folds case by the
 * invariant locale, so that folding does not depend on the user's settings. Texts are handled as
 * UTF-16 and leave as UTF-8. A locale query that fails gives an empty text, for which the callers
 * put in "." or "HH:mm:ss".
 */
#include "platform/LocaleText.h"

#include "platform/WinPaths_p.h"

#include <cwctype>

namespace platform {
namespace {

std::wstring UserLocaleInfo(LCTYPE type) {
    wchar_t buf[128] = {};
    const int n = ::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, type, buf, 128);
    // The count includes the closing NUL, so 1 means an empty text and 0 a failure.
    return n > 1 ? std::wstring(buf, static_cast<size_t>(n - 1)) : std::wstring();
}

bool IsTimeField(wchar_t c) {
    return c == L'h' || c == L'H' || c == L'm' || c == L's';
}

} // namespace

std::string LocaleDecimalSeparator() {
    const std::wstring sep = UserLocaleInfo(LOCALE_SDECIMAL);
    return sep.empty() ? std::string(".") : detail::NarrowToUtf8(sep);
}

std::string LocaleClockText(int64_t ms) {
    // Some locales put "." between the fields; the panels show ":" there.
    std::wstring format = UserLocaleInfo(LOCALE_STIMEFORMAT);
    if (format.empty())
        format = L"HH:mm:ss";
    // The bounds keep both neighbours inside the text. In "HH.mm.ss" both dots change; a dot
    // beside anything but a field letter stays.
    for (size_t i = 1; i + 1 < format.size(); ++i)
        if ((format[i] == L'.' || format[i] == L',') && IsTimeField(format[i - 1]) &&
            IsTimeField(format[i + 1]))
            format[i] = L':';

    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER t{};
    t.LowPart = now.dwLowDateTime;
    t.HighPart = now.dwHighDateTime;
    // A negative ms wraps around in the unsigned sum and still lands on the earlier time.
    t.QuadPart += static_cast<ULONGLONG>(ms) * 10000; // 100-nanosecond units
    FILETIME at{t.LowPart, t.HighPart};
    SYSTEMTIME utc{}, local{};
    // The offset is added in UTC and converted afterwards, so a daylight-saving change between now
    // and then is counted.
    if (!::FileTimeToSystemTime(&at, &utc) || !::SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local))
        return {};
    wchar_t buf[128] = {};
    const int n = ::GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &local, format.c_str(), buf, 128);
    return n > 1 ? detail::NarrowToUtf8(std::wstring_view(buf, static_cast<size_t>(n - 1))) : std::string();
}

bool FoldCaseUtf8(const std::string& text, std::string& out) {
    // MultiByteToWideChar fails on length 0, so without this an empty text would be reported as
    // invalid UTF-8.
    if (text.empty()) {
        out.clear();
        return true;
    }
    const int size = static_cast<int>(text.size());
    const int n = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (n <= 0)
        return false;
    std::wstring wide(static_cast<size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), n);
    const int m = ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, wide.c_str(), n, nullptr, 0,
                                  nullptr, nullptr, 0);
    std::wstring lower(static_cast<size_t>(m > 0 ? m : 0), L'\0');
    // If the mapping fails, the text goes out unfolded and the result is still true, since the
    // input was valid.
    if (m <= 0 || ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, wide.c_str(), n, lower.data(), m,
                                  nullptr, nullptr, 0) <= 0)
        lower = wide;
    out = detail::NarrowToUtf8(lower);
    return true;
}

} // namespace platform
