// The editing routines on any lines: no crash, no undefined behaviour, lines survive a save and a
// reread unchanged, and the border rewrite agrees with a plain step-by-step version of it.

#include "mapfiles/MapSave.h"
#include "mapfiles/Utils.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// The border rewrite done step by step, one line at a time: the oracle for the one-pass version.
bool WriteMMPXYStepByStep(mapfiles::TLines& lines, const std::vector<mapfiles::TMMPXY>& points) {
    // The helpers move pos to the line they found, so it serves both as the search start and as
    // the place to edit.
    int pos = 0;
    int32_t count = 0;
    // Without a numeric MMPNUM the result is false before any line has changed.
    if (!mapfiles::TryStrToInt(mapfiles::FindKeyValue(lines, "MMPNUM", pos), count))
        return false;
    mapfiles::SetKeyValue(lines, "MMPNUM", std::to_string(points.size()), pos);
    const int numLine = pos;
    bool removed = false;
    for (const char* key : {"MMPXY", "MMPLL"}) {
        // Erasing moves the next line into the same index, so the search resumes there, and the
        // MMPLL pass begins where the last MMPXY line was taken out.
        for (;;) {
            int at = pos;
            if (mapfiles::FindKeyValue(lines, key, at).empty())
                break;
            lines.Erase(static_cast<size_t>(at));
            pos = at;
            removed = true;
        }
    }
    // With nothing erased, pos still names the MMPNUM line and the new lines go right below it;
    // otherwise they take the place of the last erased line.
    if (!removed)
        pos = numLine + 1;
    for (size_t i = 0; i < points.size(); ++i)
        lines.Insert(static_cast<size_t>(pos) + i, "MMPXY," + std::to_string(i + 1) + "," +
                                                       std::to_string(points[i].X) + "," +
                                                       std::to_string(points[i].Y));
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    mapfiles::TLines lines = mapfiles::SplitLines(bytes);

    // Line lists are compared, not bytes, so the joined text need not equal the input.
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

    // Position and point count come from the size, so an input repeats its case: 20 bytes give pos
    // 6 and the points (0, -20) and (1000, -20).
    int pos = static_cast<int>(size % 7);
    mapfiles::SetKeyValue(lines, "MM0", "No", pos);
    points.resize(size % 9);
    for (size_t k = 0; k < points.size(); ++k)
        points[k] = {static_cast<int32_t>(k * 1000), -static_cast<int32_t>(size)};
    mapfiles::TLines expected = lines;
    bool expectedOk = WriteMMPXYStepByStep(expected, points);
    bool ok = mapfiles::WriteMMPXY(lines, points);
    // Comparing the lines even when both return false catches a refusal that had already edited
    // something.
    if (ok != expectedOk || lines != expected)
        std::abort();
    if (ok) {
        std::vector<mapfiles::TMMPXY> again;
        try {
            (void)mapfiles::ReadMMPXY(lines, again);
        } catch (const mapfiles::ConvertError&) {
        }
    }
    return 0;
}
