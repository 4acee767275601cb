#include "geo/BorderCorners.h"

#include "mapfiles/Utils.h"

#include <cstdio>

namespace geo {

Result<std::vector<TLonLat>> BorderLonLats(const mapfiles::TItemData& item, TReferenceCache& references,
                                           double maxFitPixels) {
    const auto border = ReadBorder(item.Lines);
    if (!border)
        return Failure("the moving-map border cannot be read");
    auto georef = Georeference(item.Lines, references, maxFitPixels);
    if (!georef)
        return georef.error();
    std::vector<TLonLat> places;
    for (const auto& p : *border) {
        TLonLat place;
        if (!georef.value().PixelToDatum(p.X, p.Y, place))
            return Failure("a border point cannot be placed");
        places.push_back(place);
    }
    return places;
}

std::string FormatMMPLL(int number, const TLonLat& place) {
    char text[96];
    std::snprintf(text, sizeof text, "MMPLL,%2d, %10.6f, %10.6f", number, place.Lon, place.Lat);
    return text;
}

bool WriteMMPLL(mapfiles::TLines& lines, const std::vector<TLonLat>& places) {
    int pos = 0;
    int32_t count = 0;
    if (!mapfiles::TryStrToInt(mapfiles::FindKeyValue(lines, "MMPNUM", pos), count))
        return false;
    const int numLine = pos;
    // The new lines go after the last point line of the border, or right after MMPNUM when it has none.
    int insertAt = numLine + 1;
    for (int p = numLine + 1; !mapfiles::FindKeyValue(lines, "MMPXY", p).empty(); ++p)
        insertAt = p + 1;
    for (int p = numLine + 1; !mapfiles::FindKeyValue(lines, "MMPLL", p).empty();) {
        lines.Erase(static_cast<std::size_t>(p));
        if (p < insertAt)
            --insertAt;
    }
    for (std::size_t i = 0; i < places.size(); ++i)
        lines.Insert(static_cast<std::size_t>(insertAt) + i, FormatMMPLL(static_cast<int>(i) + 1, places[i]));
    return true;
}

} // namespace geo
