// Any bytes as a calibration file: the reader gives the row or an error, never throws or crashes.

#include "mapfiles/MapItem.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    mapfiles::TItemData item;
    item.MapFileName = "/nonexistent-fuzz-dir/fuzz.map";
    mapfiles::TMapTexts texts;
    if (mapfiles::LoadMapItemFromBytes(item, texts,
                                       std::string_view(reinterpret_cast<const char*>(data), size)))
        (void)mapfiles::GetImageDir(texts, item);
    return 0;
}
