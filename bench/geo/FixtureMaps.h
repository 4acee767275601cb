#pragma once

// Maps for the geography benchmarks, made in memory from the real fixture files that can be placed (six
// projections, four datums), taken in turn.

#include "mapfiles/MapItem.h"
#include "mapfiles/Utils.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace benchmaps {

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

/// count maps; edit, when given, changes map i's bytes before they are read.
inline std::vector<mapfiles::TItemData> MakeMaps(long count,
                                                 std::string (*edit)(const std::string&, long) = nullptr) {
    static const char* const Templates[] = {
        "gt-ozi/ace.map",     "gt-ozi/gk5-pul42.map", "gt-ozi/latlon-wgs84.map",
        "gt-ozi/lcc-2.map",   "gt-ozi/mer.map",       "gt-ozi/utm11-nad27.map",
        "mapsoft2/out1.map",  "mapsoft2/ozi1.map",    "mapsoft2/m47-022.map",
        "mapsoft2/ozi2a.map", "mapsoft2/o37-122.map", "mapsoft2/9410_4633_14.map"};
    std::vector<std::string> templates;
    for (const char* t : Templates)
        templates.push_back(ReadFile(std::string(VELMORA_FIXTURES_DIR "/maps/") + t));
    std::vector<mapfiles::TItemData> maps(static_cast<std::size_t>(count));
    for (long i = 0; i < count; ++i) {
        const std::string& t = templates[static_cast<std::size_t>(i) % templates.size()];
        auto& m = maps[static_cast<std::size_t>(i)];
        m.Lines = mapfiles::SplitLines(edit ? edit(t, i) : t);
        const mapfiles::TFields iwh = mapfiles::SplitByComma(mapfiles::GetKeyValue(m.Lines, "IWH"));
        if (iwh.size() >= 3) {
            mapfiles::TryStrToInt(iwh[1], m.ImgWidth);
            mapfiles::TryStrToInt(iwh[2], m.ImgHeight);
        }
    }
    return maps;
}

} // namespace benchmaps
