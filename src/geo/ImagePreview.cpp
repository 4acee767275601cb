#include "geo/ImagePreview.h"

#include <gdal_priv.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace geo {
namespace {

struct TCloseDataset {
    void operator()(GDALDataset* ds) const { GDALClose(ds); }
};

int CPL_STDCALL KeepGoing(double, const char*, void* cancel) {
    return static_cast<const std::atomic<bool>*>(cancel)->load() ? FALSE : TRUE;
}

platform::Error ReadFailure(const std::string& path, const std::atomic<bool>& cancel) {
    if (cancel)
        return platform::Error{0, path, "cancelled"};
    const char* reason = CPLGetLastErrorMsg();
    return platform::Error{0, path, reason && *reason ? reason : "the image cannot be read"};
}

} // namespace

Result<TPreviewImage> ReadPreview(const std::string& path, int maxSide, const std::atomic<bool>& cancel) {
    GDALAllRegister();
    CPLErrorReset();
    std::unique_ptr<GDALDataset, TCloseDataset> ds(GDALDataset::FromHandle(
        GDALOpenEx(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr)));
    if (!ds || ds->GetRasterCount() < 1)
        return ReadFailure(path, cancel);

    TPreviewImage image;
    image.FullWidth = ds->GetRasterXSize();
    image.FullHeight = ds->GetRasterYSize();
    const double scale =
        std::min(1.0, static_cast<double>(maxSide) / std::max(image.FullWidth, image.FullHeight));
    image.Width = std::max(1, static_cast<int>(std::lround(image.FullWidth * scale)));
    image.Height = std::max(1, static_cast<int>(std::lround(image.FullHeight * scale)));
    const size_t pixels = static_cast<size_t>(image.Width) * static_cast<size_t>(image.Height);
    image.Rgba.assign(pixels * 4, 255);

    GDALRasterIOExtraArg extra;
    INIT_RASTERIO_EXTRA_ARG(extra);
    extra.eResampleAlg = GRIORA_Bilinear;
    extra.pfnProgress = KeepGoing;
    extra.pProgressData = const_cast<std::atomic<bool>*>(&cancel);

    GDALRasterBand* first = ds->GetRasterBand(1);
    const GDALColorTable* palette = first->GetColorTable();
    if (palette || ds->GetRasterCount() < 3) {
        // One band: palette indices (read with nearest neighbours, a mean of indices means nothing) or grey.
        if (palette)
            extra.eResampleAlg = GRIORA_NearestNeighbour;
        std::vector<uint8_t> band(pixels);
        if (first->RasterIO(GF_Read, 0, 0, image.FullWidth, image.FullHeight, band.data(), image.Width,
                            image.Height, GDT_Byte, 0, 0, &extra) != CE_None)
            return ReadFailure(path, cancel);
        for (size_t i = 0; i < pixels; ++i) {
            uint8_t* out = &image.Rgba[i * 4];
            if (palette) {
                const GDALColorEntry* c = palette->GetColorEntry(band[i]);
                if (c) {
                    out[0] = static_cast<uint8_t>(c->c1);
                    out[1] = static_cast<uint8_t>(c->c2);
                    out[2] = static_cast<uint8_t>(c->c3);
                }
            } else {
                out[0] = out[1] = out[2] = band[i];
            }
        }
        return image;
    }
    // Red, green and blue straight into their places of the RGBA pixels; alpha stays opaque.
    int bands[] = {1, 2, 3};
    if (ds->RasterIO(GF_Read, 0, 0, image.FullWidth, image.FullHeight, image.Rgba.data(), image.Width,
                     image.Height, GDT_Byte, 3, bands, 4, static_cast<GSpacing>(image.Width) * 4, 1,
                     &extra) != CE_None)
        return ReadFailure(path, cancel);
    return image;
}

} // namespace geo
