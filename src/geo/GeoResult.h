#pragma once

// What a geography routine gives back: the value asked for, or the reason it could not be had ("unknown
// datum", "too few calibration points"). A map that cannot be placed on the earth is an expected case,
// shown per map, never an abort; it travels as the program's one error type.

#include "platform/Result.h"

#include <string>
#include <utility>

namespace geo {

template <class T> using Result = platform::Result<T>;

/// Why a map could not be placed: a text for the status log and the list, not a system error.
inline platform::Error Failure(std::string text) {
    return platform::Error{0, {}, std::move(text)};
}

} // namespace geo
