#include "geo/PixelFit.h"

#include <algorithm>
#include <cmath>

namespace geo {
namespace {

// Points are taken relative to their mean pixel, so that the sums stay small for large images and the
// tests for a degenerate layout compare like with like.
struct TCentred {
    double mx = 0, my = 0;
    explicit TCentred(const std::vector<TTiePoint>& points) {
        for (const auto& p : points) {
            mx += p.PixelX;
            my += p.PixelY;
        }
        mx /= static_cast<double>(points.size());
        my /= static_cast<double>(points.size());
    }
};

// Pixels whose spread across the image is below this count as one row or one column.
constexpr double MinSpreadPixels = 0.5;

platform::Error InALine() {
    return Failure("calibration points in a line");
}

Result<TPixelFit> FitTwo(const TTiePoint& a, const TTiePoint& b) {
    const double dx = b.PixelX - a.PixelX, dy = b.PixelY - a.PixelY;
    if (std::fabs(dx) < MinSpreadPixels || std::fabs(dy) < MinSpreadPixels)
        return InALine();
    TPixelFit fit;
    fit.C[1] = (b.X - a.X) / dx;
    fit.C[0] = a.X - fit.C[1] * a.PixelX;
    fit.C[5] = (b.Y - a.Y) / dy;
    fit.C[3] = a.Y - fit.C[5] * a.PixelY;
    return fit;
}

} // namespace

Result<TPixelFit> FitPixels(const std::vector<TTiePoint>& points) {
    if (points.size() < 2)
        return Failure("too few calibration points");
    if (points.size() == 2)
        return FitTwo(points[0], points[1]);

    // Least squares over the centred pixels: the normal matrix is [[n,0,0],[0,Sxx,Sxy],[0,Sxy,Syy]], so the
    // constant term separates and only a 2x2 system remains for each output.
    const TCentred c(points);
    double sxx = 0, sxy = 0, syy = 0, sX = 0, sY = 0, sxX = 0, syX = 0, sxY = 0, syY = 0;
    for (const auto& p : points) {
        const double x = p.PixelX - c.mx, y = p.PixelY - c.my;
        sxx += x * x;
        sxy += x * y;
        syy += y * y;
        sX += p.X;
        sY += p.Y;
        sxX += x * p.X;
        syX += y * p.X;
        sxY += x * p.Y;
        syY += y * p.Y;
    }
    const double n = static_cast<double>(points.size());
    const double det = sxx * syy - sxy * sxy;
    // det / n is the squared area spread of the points; points on one line leave it (close to) zero.
    const double spread = std::sqrt(std::max(det, 0.0) / n) / std::sqrt(n);
    if (!(spread >= MinSpreadPixels * MinSpreadPixels))
        return InALine();

    TPixelFit fit;
    const double a1 = (syy * sxX - sxy * syX) / det, a2 = (sxx * syX - sxy * sxX) / det;
    const double b1 = (syy * sxY - sxy * syY) / det, b2 = (sxx * syY - sxy * sxY) / det;
    fit.C = {sX / n - a1 * c.mx - a2 * c.my, a1, a2, sY / n - b1 * c.mx - b2 * c.my, b1, b2};

    // Residuals are measured back in pixels through the inverse of the fitted mapping.
    const double d = a1 * b2 - a2 * b1;
    if (d == 0)
        return InALine();
    double sum2 = 0;
    for (const auto& p : points) {
        const double ex = p.X - fit.C[0], ey = p.Y - fit.C[3];
        const double px = (b2 * ex - a2 * ey) / d, py = (-b1 * ex + a1 * ey) / d;
        const double r = std::hypot(px - p.PixelX, py - p.PixelY);
        sum2 += r * r;
        fit.MaxPixels = std::max(fit.MaxPixels, r);
    }
    fit.RmsPixels = std::sqrt(sum2 / n);
    return fit;
}

} // namespace geo
