#pragma once

// Numbers as the settings files and the edit fields hold them: plain integers that any locale reads
// alike, and floats in the user's locale, so that a file written on one machine reads the same there.

#include "platform/LocaleText.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

/// An integer as the Windows runtime's StrToInt reads it: an optional sign, then either decimal digits or
/// "$" and hexadecimal digits; nothing else, no blanks. A decimal value outside the 32-bit range gives no
/// value; a hexadecimal one may use all 32 bits and is taken as their two's-complement value ($FFFFFFFF is
/// -1), as the runtime does.
std::optional<int32_t> ParseInt32(std::string_view text);

/// The value of one hexadecimal digit (either letter case), -1 for any other character.
int HexDigit(char c);

/// The general text of a double with up to 15 significant digits: no trailing zeros, no separator when no
/// decimals remain, scientific form ("1.5E-7", "2E20") when the value is below 0.00001 or has more than 15
/// integer digits. The decimal separator is the locale's (LocaleDecimalSeparator).
std::string FloatToText(double value);

/// Reads a float in the locale's format: blanks around it, an optional sign, digits with at most
/// one decimal separator (the locale's, no other), an optional exponent "E"/"e" with optional sign. No
/// group separators. A text in another form, or one outside the range of a double, gives no value.
std::optional<double> TextToFloat(std::string_view text);

} // namespace platform
