#include "geo/PlacedMap.h"

#include <gdal_priv.h>
#include <gdal_utils.h>
#include <ogr_geometry.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace geo {

void TCloseGdalDataset::operator()(GDALDataset* ds) const {
    GDALClose(ds);
}

void TPlaneBox::Add(const TPlaneBox& other) {
    MinX = std::min(MinX, other.MinX);
    MinY = std::min(MinY, other.MinY);
    MaxX = std::max(MaxX, other.MaxX);
    MaxY = std::max(MaxY, other.MaxY);
}

TPlaneBox BoxOf(const std::vector<TPlanePoint>& points) {
    if (points.empty())
        return {};
    TPlaneBox box{points.front().X, points.front().Y, points.front().X, points.front().Y};
    for (const auto& p : points)
        box.Add({p.X, p.Y, p.X, p.Y});
    return box;
}

namespace {

// Places along each edge of the kept outline when its bounds are sought in another plane: an edge that is
// straight in the map's projection bends in another one, by less than a pixel between these places on the
// sheets collections hold.
constexpr int EdgeSteps = 32;

struct TFreeTranslateOptions {
    void operator()(GDALTranslateOptions* o) const { GDALTranslateOptionsFree(o); }
};

platform::Error ImageFailure(const std::string& path, const std::string& what) {
    const char* reason = CPLGetLastErrorMsg();
    return platform::Error{0, path, reason && *reason ? what + ": " + reason : what};
}

// The gdal_translate words that turn the image into three bands of red, green and blue.
std::vector<std::string> RgbBands(GDALDataset& image) {
    GDALRasterBand* first = image.GetRasterBand(1);
    if (first->GetColorTable())
        return {"-expand", "rgb"};
    if (image.GetRasterCount() < 3)
        return {"-b", "1", "-b", "1", "-b", "1"};
    return {"-b", "1", "-b", "2", "-b", "3"};
}

std::unique_ptr<OGRCoordinateTransformation> Transformation(const OGRSpatialReference& from,
                                                            const OGRSpatialReference& to) {
    if (from.IsSame(&to))
        return nullptr;
    return std::unique_ptr<OGRCoordinateTransformation>(OGRCreateCoordinateTransformation(&from, &to));
}

} // namespace

TPlacedMap::TPlacedMap(TGdalDataset source, TGdalDataset image, TGeoreference georef,
                       std::vector<mapfiles::TMMPXY> outline, bool cut)
    : source_(std::move(source)), image_(std::move(image)), georef_(std::move(georef)),
      border_(std::move(outline)), cut_(cut) {
    if (!cut_)
        return;
    OGRLinearRing ring;
    for (const auto& p : border_)
        ring.addPoint(p.X, p.Y);
    ring.closeRings();
    OGRPolygon polygon;
    polygon.addRing(&ring);
    char* wkt = nullptr;
    if (polygon.exportToWkt(&wkt) == OGRERR_NONE && wkt)
        cutline_ = wkt;
    CPLFree(wkt);
}

TPlacedMap::~TPlacedMap() = default;
TPlacedMap::TPlacedMap(TPlacedMap&&) noexcept = default;
TPlacedMap& TPlacedMap::operator=(TPlacedMap&&) noexcept = default;

int TPlacedMap::Width() const {
    return image_->GetRasterXSize();
}

int TPlacedMap::Height() const {
    return image_->GetRasterYSize();
}

std::vector<TPlanePoint> TPlacedMap::PartPixels(TPart part) const {
    if (cut_ && part == TPart::Kept) {
        std::vector<TPlanePoint> points;
        points.reserve(border_.size());
        for (const auto& p : border_)
            points.push_back({static_cast<double>(p.X), static_cast<double>(p.Y)});
        return points;
    }
    const double w = Width(), h = Height();
    return {{0, 0}, {w, 0}, {w, h}, {0, h}};
}

bool TPlacedMap::Outline(const OGRSpatialReference& target, std::vector<TPlanePoint>& out, TPart part) const {
    const auto transform = Transformation(Georef().Reference().Srs(), target);
    const auto pixels = PartPixels(part);
    out.clear();
    out.reserve(pixels.size() * EdgeSteps);
    for (size_t i = 0; i < pixels.size(); ++i) {
        const TPlanePoint& a = pixels[i];
        const TPlanePoint& b = pixels[(i + 1) % pixels.size()];
        for (int k = 0; k < EdgeSteps; ++k) {
            const double t = static_cast<double>(k) / EdgeSteps;
            const double px = a.X + t * (b.X - a.X), py = a.Y + t * (b.Y - a.Y);
            double x = georef_.Fit().X(px, py), y = georef_.Fit().Y(px, py);
            if (transform && !transform->Transform(1, &x, &y))
                return false;
            if (!std::isfinite(x) || !std::isfinite(y))
                return false;
            out.push_back({x, y});
        }
    }
    return !out.empty();
}

bool TPlacedMap::Bounds(const OGRSpatialReference& target, TPlaneBox& out) const {
    std::vector<TPlanePoint> outline;
    if (!Outline(target, outline))
        return false;
    out = BoxOf(outline);
    return true;
}

bool TPlacedMap::PixelSize(const OGRSpatialReference& target, double& sizeX, double& sizeY) const {
    const auto transform = Transformation(Georef().Reference().Srs(), target);
    const double cx = Width() / 2.0, cy = Height() / 2.0;
    double x[3] = {georef_.Fit().X(cx, cy), georef_.Fit().X(cx + 1, cy), georef_.Fit().X(cx, cy + 1)};
    double y[3] = {georef_.Fit().Y(cx, cy), georef_.Fit().Y(cx + 1, cy), georef_.Fit().Y(cx, cy + 1)};
    if (transform && !transform->Transform(3, x, y))
        return false;
    const double acrossX = x[1] - x[0], acrossY = y[1] - y[0], downX = x[2] - x[0], downY = y[2] - y[0];
    const double area = std::fabs(acrossX * downY - downX * acrossY);
    // Upright when a step across the image hardly moves north and a step down hardly moves east.
    if (std::fabs(acrossY) < 1e-6 * std::fabs(acrossX) && std::fabs(downX) < 1e-6 * std::fabs(downY)) {
        sizeX = std::fabs(acrossX);
        sizeY = std::fabs(downY);
    } else {
        sizeX = sizeY = std::sqrt(area);
    }
    return std::isfinite(area) && area > 0;
}

Result<TPlacedMap> PlaceMap(const mapfiles::TItemData& item, const std::string& imagePath,
                            TReferenceCache& references, double maxFitPixels, bool keepWholeImage,
                            const std::string& vrtPath) {
    auto georef = Georeference(item.Lines, references, maxFitPixels);
    if (!georef)
        return georef.error();
    auto outline = OutlinePixels(item);
    if (!outline)
        return outline.error();

    GDALAllRegister();
    CPLErrorReset();
    TGdalDataset image(GDALDataset::FromHandle(
        GDALOpenEx(imagePath.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr)));
    if (!image || image->GetRasterCount() < 1)
        return ImageFailure(imagePath, "the image cannot be read");
    const int width = image->GetRasterXSize(), height = image->GetRasterYSize();
    // The calibration counts the pixels of the image the map file was made for; another size (a different
    // scan or a resampled copy) would put every pixel somewhere else.
    if (item.ImgWidth > 0 && item.ImgHeight > 0 && (item.ImgWidth != width || item.ImgHeight != height))
        return platform::Error{0, imagePath,
                               "the image is " + std::to_string(width) + "x" + std::to_string(height) +
                                   " pixels, the map file says " + std::to_string(item.ImgWidth) + "x" +
                                   std::to_string(item.ImgHeight)};

    std::vector<std::string> words = {"-of", "VRT"};
    for (auto& w : RgbBands(*image))
        words.push_back(std::move(w));
    CPLStringList argv;
    for (const auto& w : words)
        argv.AddString(w.c_str());
    std::unique_ptr<GDALTranslateOptions, TFreeTranslateOptions> options(
        GDALTranslateOptionsNew(const_cast<char**>(argv.List()), nullptr));
    TGdalDataset placed(GDALDataset::FromHandle(
        GDALTranslate(vrtPath.c_str(), GDALDataset::ToHandle(image.get()), options.get(), nullptr)));
    if (!placed)
        return ImageFailure(imagePath, "the image cannot be read");
    const auto& c = georef.value().Fit().C;
    double transform[6] = {c[0], c[1], c[2], c[3], c[4], c[5]};
    if (placed->SetGeoTransform(transform) != CE_None ||
        placed->SetSpatialRef(&georef.value().Reference().Srs()) != CE_None)
        return ImageFailure(imagePath, "the image cannot be placed");
    // The border cuts only when it is a polygon; three points or more on a line cut nothing sensible either.
    const bool cut = !keepWholeImage && outline.value().size() >= 3;
    if (!vrtPath.empty())
        placed->FlushCache(false);
    return TPlacedMap(std::move(image), std::move(placed), std::move(georef).value(),
                      std::move(outline).value(), cut);
}

Result<std::shared_ptr<OGRSpatialReference>> EpsgReference(int code) {
    auto srs = std::make_shared<OGRSpatialReference>();
    if (srs->importFromEPSG(code) != OGRERR_NONE)
        return Failure("unknown EPSG code " + std::to_string(code));
    srs->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    return srs;
}

} // namespace geo
