// The editing routines on any lines: no crash, no undefined behaviour, and lines survive a save
// and a reread unchanged.

#include "mapfiles/MapSave.h"
#include "mapfiles/Utils.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    mapfiles::TLines lines = mapfiles::SplitLines(bytes);

    if (mapfiles::SplitLines(mapfiles::JoinMapLines(lines)) != lines)
        std::abort();

    for (const auto& l : lines) {
        (void)mapfiles::SplitByComma(l);
        (void)mapfiles::ExtractImageName(l);
        (void)mapfiles::ExtractImageDir(l);
        float f;
        int32_t i;
        (void)mapfiles::TryStrToFloat(l, f);
        (void)mapfiles::TryStrToInt(l, i);
    }

    std::vector<mapfiles::TMMPXY> points;
    try {
        (void)mapfiles::ReadMMPXY(lines, points);
    } catch (const mapfiles::ConvertError&) {
    }

    int pos = static_cast<int>(size % 7);
    mapfiles::SetKeyValue(lines, "MM0", "No", pos);
    points.resize(size % 9);
    for (size_t k = 0; k < points.size(); ++k)
        points[k] = {static_cast<int32_t>(k * 1000), -static_cast<int32_t>(size)};
    if (mapfiles::WriteMMPXY(lines, points)) {
        std::vector<mapfiles::TMMPXY> again;
        try {
            (void)mapfiles::ReadMMPXY(lines, again);
        } catch (const mapfiles::ConvertError&) {
        }
    }
    return 0;
}
