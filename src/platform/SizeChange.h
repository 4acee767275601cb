#pragma once

// How a copy tells that its source is no longer the size it had when the copy was planned: the same
// words from every copier, so that a script or a person reads one line whichever copier ran.

#include <cstdint>
#include <string>

namespace platform {

/// "the source ended before its measured size: it holds 10 bytes, measured 20" or "the source grew
/// past its measured size: ...": why a copy of a source measured at measured bytes that now holds now
/// bytes is refused.
inline std::string SizeChangeText(int64_t measured, int64_t now) {
    const char* what = now < measured ? "the source ended before its measured size"
                                      : "the source grew past its measured size";
    return std::string(what) + ": it holds " + std::to_string(now) + " bytes, measured " +
           std::to_string(measured);
}

} // namespace platform
