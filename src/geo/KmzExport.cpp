// KMZ for GPS units that take custom maps: each map warped to WGS 84 degrees and cut into JPEG ground
// overlays of at most 1024x1024 pixels, at most 100 of them in one file (what such units read; a map that
// needs more is split into several files, and the log says so). Tiles that lie wholly outside the border are
// left out.

#include "geo/ExportJob.h"
#include "geo/TextEncoding.h"
#include "geo/TileGrid.h"

#include <cpl_conv.h>
#include <cpl_vsi.h>
#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace geo {
namespace {

// Where a tile lies in the warped image and on the earth.
struct TKmzTile {
    int Column = 0, Row = 0;
    int X = 0, Y = 0, Width = 0, Height = 0;
    double West = 0, East = 0, North = 0, South = 0;
    std::string Name() const {
        return "files/tile-" + std::to_string(Row) + "-" + std::to_string(Column) + ".jpg";
    }
};

std::string Degrees(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.9f", v);
    return text;
}

std::string XmlText(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string Kml(const std::string& name, int drawOrder, const std::vector<TKmzTile>& tiles) {
    std::string kml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n<Folder>\n<name>" +
                      XmlText(name) + "</name>\n";
    for (const auto& t : tiles) {
        kml += "<GroundOverlay>\n<name>" + XmlText(name) + " " + std::to_string(t.Row + 1) + "-" +
               std::to_string(t.Column + 1) + "</name>\n<drawOrder>" + std::to_string(drawOrder) +
               "</drawOrder>\n<Icon><href>" + t.Name() + "</href></Icon>\n<LatLonBox><north>" +
               Degrees(t.North) + "</north><south>" + Degrees(t.South) + "</south><east>" + Degrees(t.East) +
               "</east><west>" + Degrees(t.West) + "</west></LatLonBox>\n</GroundOverlay>\n";
    }
    return kml + "</Folder>\n</kml>\n";
}

// Whether any pixel of the tile lies inside the border (its alpha is not zero everywhere).
bool Shows(GDALDataset& image, const TKmzTile& t) {
    std::vector<uint8_t> alpha(static_cast<size_t>(t.Width) * static_cast<size_t>(t.Height));
    if (image.GetRasterBand(4)->RasterIO(GF_Read, t.X, t.Y, t.Width, t.Height, alpha.data(), t.Width,
                                         t.Height, GDT_Byte, 0, 0, nullptr) != CE_None)
        return true;
    return std::any_of(alpha.begin(), alpha.end(), [](uint8_t a) { return a != 0; });
}

struct TZipCloser {
    void operator()(void* zip) const { CPLCloseZip(zip); }
};

Result<void> AddToZip(void* zip, const std::string& name, const void* bytes, size_t size,
                      const std::string& path) {
    if (CPLCreateFileInZip(zip, name.c_str(), nullptr) != CE_None ||
        CPLWriteFileInZip(zip, bytes, static_cast<int>(size)) != CE_None || CPLCloseFileInZip(zip) != CE_None)
        return platform::Error{0, path, "cannot write " + name + ": " + CPLGetLastErrorMsg()};
    return {};
}

Result<void> WriteKmzFile(TExportJob& job, const TMapPlan& plan, GDALDataset& image,
                          const std::vector<TKmzTile>& tiles, const std::string& relative,
                          const TProgressSpan& span) {
    auto path = job.Staged(relative);
    if (!path)
        return path.error();
    std::unique_ptr<void, TZipCloser> zip(CPLCreateZip(path.value().c_str(), nullptr));
    if (!zip)
        return platform::Error{0, path.value(),
                               std::string("cannot create the file: ") + CPLGetLastErrorMsg()};
    // The document comes first: the units and Google Earth read the first .kml of the archive.
    const std::string kml = Kml(Utf8(plan.Stem), plan.Zoom, tiles);
    if (auto added = AddToZip(zip.get(), "doc.kml", kml.data(), kml.size(), path.value()); !added)
        return added;
    const std::string jpeg = "/vsimem/velmora-kmz-tile-" + plan.Stem + ".jpg";
    for (size_t i = 0; i < tiles.size(); ++i) {
        const TKmzTile& t = tiles[i];
        const TProgressSpan part = span.Part(static_cast<double>(i) / static_cast<double>(tiles.size()),
                                             static_cast<double>(i + 1) / static_cast<double>(tiles.size()));
        auto written =
            Translate(jpeg, image,
                      {"-of", "JPEG", "-b", "1", "-b", "2", "-b", "3", "-co",
                       "QUALITY=" + std::to_string(job.Options.JpegQuality), "-srcwin", std::to_string(t.X),
                       std::to_string(t.Y), std::to_string(t.Width), std::to_string(t.Height)},
                      part);
        if (!written)
            return written.error();
        written.value().reset();
        vsi_l_offset length = 0;
        GByte* bytes = VSIGetMemFileBuffer(jpeg.c_str(), &length, FALSE);
        auto added = bytes ? AddToZip(zip.get(), t.Name(), bytes, static_cast<size_t>(length), path.value())
                           : Result<void>(platform::Error{0, path.value(), "a tile was not written"});
        VSIUnlink(jpeg.c_str());
        VSIUnlink((jpeg + ".aux.xml").c_str());
        if (!added)
            return added;
    }
    if (CPLCloseZip(zip.release()) != CE_None)
        return platform::Error{0, path.value(),
                               std::string("cannot write the file: ") + CPLGetLastErrorMsg()};
    return {};
}

Result<void> WriteTiles(TExportJob& job, const TMapPlan& plan, GDALDataset& image,
                        const TProgressSpan& span) {
    double gt[6] = {};
    image.GetGeoTransform(gt);
    std::vector<TKmzTile> tiles;
    for (const TPixelRect& r : KmzTiles(image.GetRasterXSize(), image.GetRasterYSize())) {
        TKmzTile t{r.Column, r.Row, r.X, r.Y, r.Width, r.Height};
        t.West = gt[0] + t.X * gt[1];
        t.East = gt[0] + (t.X + t.Width) * gt[1];
        t.North = gt[3] + t.Y * gt[5];
        t.South = gt[3] + (t.Y + t.Height) * gt[5];
        if (Shows(image, t))
            tiles.push_back(t);
    }
    const size_t files = (tiles.size() + MaxKmzTilesPerFile - 1) / MaxKmzTilesPerFile;
    if (files > 1)
        job.Log(job.MapName(plan) + ": " + std::to_string(tiles.size()) + " tiles, written as " +
                std::to_string(files) +
                " files of at most 100 tiles (GPS units read at most 100 tiles in a file)");
    std::vector<std::string> written;
    for (size_t f = 0; f < files; ++f) {
        const std::vector<TKmzTile> part(tiles.begin() + static_cast<std::ptrdiff_t>(f * MaxKmzTilesPerFile),
                                         tiles.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                             tiles.size(), (f + 1) * MaxKmzTilesPerFile)));
        const std::string relative =
            files == 1 ? plan.Stem + ".kmz" : plan.Stem + "-" + std::to_string(f + 1) + ".kmz";
        written.push_back(relative);
        auto done = WriteKmzFile(job, plan, image, part, relative,
                                 span.Part(static_cast<double>(f) / static_cast<double>(files),
                                           static_cast<double>(f + 1) / static_cast<double>(files)));
        if (!done) {
            for (const auto& name : written)
                job.Drop(name);
            return done;
        }
    }
    return {};
}

Result<void> WriteMapKmz(TExportJob& job, const TMapPlan& plan, const OGRSpatialReference& wgs84,
                         const TProgressSpan& span) {
    auto placed = job.Place(plan);
    if (!placed)
        return placed.error();
    TPlaneBox box;
    double sizeX = 0, sizeY = 0;
    if (!placed.value().Bounds(wgs84, box) || !placed.value().PixelSize(wgs84, sizeX, sizeY))
        return Failure("a corner cannot be transformed to WGS 84");
    const std::string warpedPath = job.Output.Scratch(plan.Stem + ".kmz.tif");
    auto words = WarpWords(placed.value(), job.Options);
    for (auto& w : GridWords(wgs84, box, sizeX, sizeY))
        words.push_back(std::move(w));
    words.insert(words.end(), {"-of", "GTiff", "-co", "TILED=YES", "-co", "BIGTIFF=IF_SAFER"});
    auto warped = Warp(warpedPath, nullptr, {&placed.value().Image()}, words, span.Part(0, 0.5));
    if (!warped)
        return warped.error();
    auto tiled = WriteTiles(job, plan, *warped.value(), span.Part(0.5, 1));
    warped.value().reset();
    job.Output.DropScratch(plan.Stem + ".kmz.tif");
    return tiled;
}

} // namespace

Result<void> WriteKmz(TExportJob& job, const TProgressSpan& span) {
    auto wgs84 = EpsgReference(4326);
    if (!wgs84)
        return wgs84.error();
    const double count = static_cast<double>(job.Plans.size());
    for (size_t i = 0; i < job.Plans.size(); ++i) {
        const TProgressSpan part =
            span.Part(static_cast<double>(i) / count, static_cast<double>(i + 1) / count);
        auto written = WriteMapKmz(job, job.Plans[i], *wgs84.value(), part);
        if (part.Cancelled())
            return Failure("cancelled");
        if (written)
            job.Exported(job.Plans[i]);
        else
            job.Skipped(job.Plans[i], written.error().Text);
    }
    return {};
}

} // namespace geo
