#include "geo/GdalSteps.h"

#include <cpl_string.h>
#include <gdal_priv.h>
#include <gdal_utils.h>
#include <ogr_spatialref.h>

#include <cstdio>
#include <memory>

namespace geo {
namespace {

struct TFreeWarpOptions {
    void operator()(GDALWarpAppOptions* o) const { GDALWarpAppOptionsFree(o); }
};
struct TFreeTranslateOptions {
    void operator()(GDALTranslateOptions* o) const { GDALTranslateOptionsFree(o); }
};
struct TFreeBuildVrtOptions {
    void operator()(GDALBuildVRTOptions* o) const { GDALBuildVRTOptionsFree(o); }
};

int CPL_STDCALL ReportProgress(double done, const char*, void* data) {
    const auto& span = *static_cast<const TProgressSpan*>(data);
    if (span.Cancelled())
        return FALSE;
    if (span.Events && span.Events->Progress)
        span.Events->Progress(span.From + (span.To - span.From) * done);
    return TRUE;
}

CPLStringList Argv(const std::vector<std::string>& words) {
    CPLStringList argv;
    for (const auto& w : words)
        argv.AddString(w.c_str());
    return argv;
}

std::string Number(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

} // namespace

bool TProgressSpan::Cancelled() const {
    return Events && Events->Cancel && Events->Cancel->load();
}

platform::Error StepFailure(const std::string& path, const std::string& what, const TProgressSpan& span) {
    if (span.Cancelled())
        return platform::Error{0, path, "cancelled"};
    const char* reason = CPLGetLastErrorMsg();
    return platform::Error{0, path, reason && *reason ? what + ": " + reason : what};
}

Result<TGdalDataset> Warp(const std::string& dest, GDALDataset* into,
                          const std::vector<GDALDataset*>& sources, const std::vector<std::string>& words,
                          const TProgressSpan& span) {
    CPLErrorReset();
    const CPLStringList argv = Argv(words);
    std::unique_ptr<GDALWarpAppOptions, TFreeWarpOptions> options(
        GDALWarpAppOptionsNew(const_cast<char**>(argv.List()), nullptr));
    if (!options)
        return StepFailure(dest, "wrong warp options", span);
    GDALWarpAppOptionsSetProgress(options.get(), ReportProgress, const_cast<TProgressSpan*>(&span));
    std::vector<GDALDatasetH> handles;
    handles.reserve(sources.size());
    for (GDALDataset* s : sources)
        handles.push_back(GDALDataset::ToHandle(s));
    int usageError = FALSE;
    GDALDatasetH out = GDALWarp(into ? nullptr : dest.c_str(), into ? GDALDataset::ToHandle(into) : nullptr,
                                static_cast<int>(handles.size()), handles.data(), options.get(), &usageError);
    if (!out || span.Cancelled()) {
        if (out && !into)
            GDALClose(out);
        return StepFailure(dest, "the warp failed", span);
    }
    // Into an open dataset GDAL hands back that dataset, which stays its owner's.
    return TGdalDataset(into ? nullptr : GDALDataset::FromHandle(out));
}

Result<TGdalDataset> Translate(const std::string& dest, GDALDataset& source,
                               const std::vector<std::string>& words, const TProgressSpan& span) {
    CPLErrorReset();
    const CPLStringList argv = Argv(words);
    std::unique_ptr<GDALTranslateOptions, TFreeTranslateOptions> options(
        GDALTranslateOptionsNew(const_cast<char**>(argv.List()), nullptr));
    if (!options)
        return StepFailure(dest, "wrong translate options", span);
    GDALTranslateOptionsSetProgress(options.get(), ReportProgress, const_cast<TProgressSpan*>(&span));
    TGdalDataset out(GDALDataset::FromHandle(
        GDALTranslate(dest.c_str(), GDALDataset::ToHandle(&source), options.get(), nullptr)));
    if (!out || span.Cancelled())
        return StepFailure(dest, "the image cannot be written", span);
    return out;
}

Result<TGdalDataset> BuildVrt(const std::string& dest, const std::vector<std::string>& files,
                              const std::vector<std::string>& words, const TProgressSpan& span) {
    CPLErrorReset();
    const CPLStringList argv = Argv(words);
    std::unique_ptr<GDALBuildVRTOptions, TFreeBuildVrtOptions> options(
        GDALBuildVRTOptionsNew(const_cast<char**>(argv.List()), nullptr));
    if (!options)
        return StepFailure(dest, "wrong mosaic options", span);
    GDALBuildVRTOptionsSetProgress(options.get(), ReportProgress, const_cast<TProgressSpan*>(&span));
    const CPLStringList names = Argv(files);
    TGdalDataset out(GDALDataset::FromHandle(
        GDALBuildVRT(dest.c_str(), names.size(), nullptr, names.List(), options.get(), nullptr)));
    if (!out || span.Cancelled())
        return StepFailure(dest, "the mosaic cannot be written", span);
    return out;
}

Result<void> AddOverviews(GDALDataset& ds, const std::string& resampling, std::vector<int> factors,
                          const TProgressSpan& span) {
    if (factors.empty())
        return {};
    CPLErrorReset();
    if (ds.BuildOverviews(resampling.c_str(), static_cast<int>(factors.size()), factors.data(), 0, nullptr,
                          ReportProgress, const_cast<TProgressSpan*>(&span), nullptr) != CE_None ||
        span.Cancelled())
        return StepFailure(ds.GetDescription(), "the overviews cannot be written", span);
    return {};
}

Result<void> CloseDataset(TGdalDataset ds, const std::string& path) {
    CPLErrorReset();
    ds.reset();
    if (CPLGetLastErrorType() >= CE_Failure)
        return platform::Error{0, path, std::string("the file cannot be written: ") + CPLGetLastErrorMsg()};
    return {};
}

std::vector<std::string> WarpWords(const TPlacedMap& map, const TExportOptions& options) {
    std::vector<std::string> words = {"-r",
                                      "bilinear",
                                      "-multi",
                                      "-wo",
                                      "NUM_THREADS=ALL_CPUS",
                                      "-wm",
                                      std::to_string(options.WarpMemoryMB)};
    if (!map.CutlineWkt().empty()) {
        words.push_back("-wo");
        words.push_back("CUTLINE=" + map.CutlineWkt());
    }
    words.push_back("-dstalpha");
    return words;
}

std::vector<std::string> GridWords(const OGRSpatialReference& target, const TPlaneBox& box, double sizeX,
                                   double sizeY) {
    char* wkt = nullptr;
    const char* wktOptions[] = {"FORMAT=WKT2_2019", nullptr};
    target.exportToWkt(&wkt, wktOptions);
    std::vector<std::string> words = {
        "-t_srs",         wkt ? wkt : "",   "-te", Number(box.MinX), Number(box.MinY),
        Number(box.MaxX), Number(box.MaxY), "-tr", Number(sizeX),    Number(sizeY)};
    CPLFree(wkt);
    return words;
}

} // namespace geo
