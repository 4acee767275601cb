#pragma once

// Places typed by people: an angle in decimal degrees ("37.6173", "-3.5"), degrees and minutes ("37 37.04",
// "37°37.04'", "37d37.04") or degrees, minutes and seconds ("55°45'20.5\""), with a sign or a hemisphere
// letter before or after it ("N55 45.3", "37.62E", "3.5 W").

#include "geo/MapReference.h"

#include <optional>
#include <string_view>

namespace geo {

enum class TAxis { Longitude, Latitude };

/// One angle in degrees, or no value when the text is not one or is out of range for the axis (beyond 180
/// degrees of longitude or 90 of latitude, minutes or seconds of 60 or more, a hemisphere letter of the other
/// axis, a sign together with a hemisphere letter).
std::optional<double> ParseAngle(std::string_view text, TAxis axis);

/// A place as one text: longitude then latitude, separated by a comma, a semicolon or, when each is written
/// as one word, a blank. Written with hemisphere letters, the latitude may come first ("N55 45.3, E37 37").
std::optional<TLonLat> ParsePlace(std::string_view text);

} // namespace geo
