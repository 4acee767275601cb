#pragma once

// What the user's locale decides about texts: the decimal separator, the long time format, and which
// letters are one letter in two cases. Where Qt Core is part of the build the default QLocale answers
// (so that a program or a test can choose one with QLocale::setDefault); the console programs built
// for Windows without Qt ask the system's user locale.

#include <cstdint>
#include <string>

namespace platform {

/// The locale's decimal separator as UTF-8 bytes.
std::string LocaleDecimalSeparator();

/// The local clock time ms milliseconds from now in the locale's long time format, with ":" between its
/// fields and without a time-zone name.
std::string LocaleClockText(int64_t ms);

/// The case-folded form of a valid UTF-8 text, so that two texts that differ only in letter case compare
/// equal; false, out untouched, when the text is not valid UTF-8.
bool FoldCaseUtf8(const std::string& text, std::string& out);

} // namespace platform
