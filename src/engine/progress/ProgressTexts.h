#pragma once

// The engine's texts for counts, sizes, speeds and times, shared by the panels, the planner's report,
// the main window's list commands and the settings editor. Main thread only: they read the default
// QLocale (the user's locale) for the decimal separator and the time format.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tolva {

/// Decimal digits in groups of three separated by one blank: 2097152 gives "2 097 152", -1234567 gives
/// "-1 234 567", 0 gives "0".
std::string FormatCount(int64_t value);

/// The inverse of FormatCount for the settings editor: drops every blank and reads the rest as a 32-bit
/// integer (ParseInt32: optional sign, decimal or $hex). No value for anything else.
std::optional<int32_t> ParseSpacedInteger(std::string_view text);

/// Bytes in the largest unit of B, KB, MB, GB, TB (steps of 1024) whose rounded value has fewer than four
/// characters, with at most two decimals and no leading zero: 1536 gives "1.5 KB", 1023976 gives ".98 MB",
/// 0 gives " B" (a number that rounds to zero is an empty text). Sizes of 1000 TB and more stay in TB with
/// their integer part grouped in threes.
std::string FormatSize(int64_t bytes);

/// Bytes per second in the scheme of FormatSize with the units B/s to TB/s. With no elapsed time (0 ms,
/// or a negative count) there is no rate yet and the text is that of a zero rate, " B/s".
std::string FormatSpeed(int64_t bytes, int64_t elapsedMs);

/// Whole hours (grouped like FormatCount), minutes and seconds: 3725000 gives "1:02:05". A negative
/// duration gets a leading "-".
std::string FormatDuration(int64_t ms);

/// The local clock time Ms milliseconds from now in the locale's long time format, with ":" between its
/// fields and without a time-zone name.
std::string FormatClock(int64_t ms);

} // namespace tolva
