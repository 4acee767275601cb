#pragma once

// Maps and images made for the export's tests: latitude/longitude maps of any size and border calibrated by
// hand, images of one colour written by GDAL, and Web Mercator's arithmetic to say where they lie.

#include "GeoFixtures.h"
#include "support/TempDir.h"

#include <gdal_priv.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

struct TClose {
    void operator()(GDALDataset* ds) const { GDALClose(ds); }
};
using TDataset = std::unique_ptr<GDALDataset, TClose>;

inline TDataset OpenRaster(const std::string& path) {
    GDALAllRegister();
    return TDataset(GDALDataset::FromHandle(
        GDALOpenEx(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr)));
}

// Moving-map border points in image pixels.
using TBorder = std::vector<std::pair<int, int>>;

inline TBorder Rectangle(int left, int top, int right, int bottom) {
    return {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
}

// A latitude/longitude map in WGS 84 whose image of width x height pixels spans west..east, north..south;
// its moving-map border is the given rectangle of pixels, or the image frame.
inline mapfiles::TItemData LonLatMap(const std::string& name, int width, int height, double west,
                                     double north, double east, double south,
                                     const std::optional<TBorder>& border = std::nullopt) {
    const TBorder b = border.value_or(Rectangle(0, 0, width, height));
    std::string text =
        "OziExplorer Map Data File Version 2.2\r\n" + name + "\r\n" + name +
        ".png\r\n1 ,Map Code,\r\nWGS 84,WGS 84,   0.0000,   0.0000,WGS 84\r\nReserved 1\r\nReserved "
        "2\r\nMagnetic Variation,,,E\r\nMap Projection,Latitude/Longitude,PolyCal,No,AutoCalOnly,No,"
        "BSBUseWPX,No\r\n" +
        LonLatPoint(1, 0, 0, west, north) + "\r\n" + LonLatPoint(2, width, 0, east, north) + "\r\n" +
        LonLatPoint(3, width, height, east, south) + "\r\n" + LonLatPoint(4, 0, height, west, south) +
        "\r\nProjection Setup,,,,,,,,,,\r\nMM0,Yes\r\nMMPNUM," + std::to_string(b.size()) + "\r\n";
    for (size_t i = 0; i < b.size(); ++i)
        text += "MMPXY," + std::to_string(i + 1) + "," + std::to_string(b[i].first) + "," +
                std::to_string(b[i].second) + "\r\n";
    text += "IWH,Map Image Width/Height," + std::to_string(width) + "," + std::to_string(height) + "\r\n";
    mapfiles::TItemData item;
    item.MapFileName = name + ".map";
    item.Lines = mapfiles::SplitLines(text);
    item.ImgWidth = width;
    item.ImgHeight = height;
    return item;
}

// A PNG of one colour, made by GDAL.
inline std::string SolidImage(const TempDir& dir, const std::string& name, int width, int height,
                              const uint8_t (&rgb)[3]) {
    GDALAllRegister();
    GDALDriver* mem = GetGDALDriverManager()->GetDriverByName("MEM");
    TDataset image(mem->Create("", width, height, 3, GDT_Byte, nullptr));
    for (int b = 0; b < 3; ++b)
        image->GetRasterBand(b + 1)->Fill(rgb[b]);
    std::string path = dir.file(name);
    TDataset png(GetGDALDriverManager()->GetDriverByName("PNG")->CreateCopy(path.c_str(), image.get(), FALSE,
                                                                            nullptr, nullptr, nullptr));
    return path;
}

inline double MercatorY(double lat) {
    constexpr double pi = 3.14159265358979323846;
    return 6378137.0 * std::log(std::tan(pi / 4 + lat * pi / 360));
}

// The side of a square of a map's pixel in Web Mercator metres at its middle.
inline double MercatorPixel(double west, double north, double east, double south, int width, int height) {
    constexpr double metresPerDegree = 6378137.0 * 3.14159265358979323846 / 180;
    return std::sqrt((east - west) * metresPerDegree / width * (MercatorY(north) - MercatorY(south)) /
                     height);
}

} // namespace testsupport
