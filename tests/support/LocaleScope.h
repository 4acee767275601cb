#pragma once

// Makes a locale the default QLocale for one scope (a test, a block) and restores the previous one, so
// that comma and point locales can be tried without installing system locales.

#include <QLocale>

namespace testsupport {

class LocaleScope {
public:
    explicit LocaleScope(const QLocale& locale) { QLocale::setDefault(locale); }
    ~LocaleScope() { QLocale::setDefault(saved_); }
    LocaleScope(const LocaleScope&) = delete;
    LocaleScope& operator=(const LocaleScope&) = delete;

private:
    QLocale saved_;
};

} // namespace testsupport
