#pragma once

// Switches the C library's character classes (LC_CTYPE) to the first of the given locales that the
// system has, for one scope, and restores the previous setting. Qt programs run in the user's locale
// (QCoreApplication sets it from the environment), so code that reaches the C library's tolower sees
// that locale's letter case, not the "C" one.

#include <array>
#include <clocale>
#include <string>

namespace testsupport {

class CTypeLocaleScope {
public:
    template <typename Names>
    explicit CTypeLocaleScope(const Names& names) : saved_(std::setlocale(LC_CTYPE, nullptr)) {
        for (const char* name : names) {
            if (const char* set = std::setlocale(LC_CTYPE, name)) {
                active_ = set;
                break;
            }
        }
    }
    ~CTypeLocaleScope() { std::setlocale(LC_CTYPE, saved_.c_str()); }
    CTypeLocaleScope(const CTypeLocaleScope&) = delete;
    CTypeLocaleScope& operator=(const CTypeLocaleScope&) = delete;

    /// The locale now in force, empty when the system has none of those asked for.
    const std::string& Active() const { return active_; }

private:
    std::string saved_;
    std::string active_;
};

/// Locales in which the C library's tolower('I') is not 'i' (a dotless i in ISO-8859-9, 'I' unchanged
/// in UTF-8, where the dotless i is two bytes). Debian builds them with
/// `localedef -i tr_TR -f ISO-8859-9 tr_TR.ISO-8859-9`; LOCPATH may point at a private folder of them.
inline constexpr std::array<const char*, 4> TurkishLocales = {"tr_TR.ISO-8859-9", "tr_TR.iso88599",
                                                              "tr_TR.UTF-8", "tr_TR.utf8"};

} // namespace testsupport
