#pragma once

// The fit of a map's calibration points: an affine mapping from image pixels to the map's plane
// coordinates (easting and northing in its projection, or degrees for a latitude/longitude map).
//
// Two points give a mapping without rotation or shear (each axis scaled on its own), three give the exact
// affine mapping, more give the least-squares one. The residual tells how far, in pixels, the points lie
// from where the fit puts them.

#include "geo/GeoResult.h"

#include <array>
#include <vector>

namespace geo {

/// One pair of a calibration: a pixel and the plane coordinates it stands for.
struct TTiePoint {
    double PixelX = 0, PixelY = 0;
    double X = 0, Y = 0;
};

struct TPixelFit {
    /// X = C[0] + C[1] * px + C[2] * py, Y = C[3] + C[4] * px + C[5] * py.
    std::array<double, 6> C{};
    /// Root mean square and largest distance, in pixels, between a tie point's pixel and the pixel the
    /// fit gives for its plane coordinates. Zero for two or three points.
    double RmsPixels = 0;
    double MaxPixels = 0;

    double X(double px, double py) const { return C[0] + C[1] * px + C[2] * py; }
    double Y(double px, double py) const { return C[3] + C[4] * px + C[5] * py; }
};

/// Fails with "too few calibration points" for fewer than two, and with "calibration points in a line" when
/// they do not span the image in both directions (two points sharing a row or a column, three or more on
/// one line).
Result<TPixelFit> FitPixels(const std::vector<TTiePoint>& points);

} // namespace geo
