#include "geo/TextEncoding.h"

#include <cpl_string.h>

namespace geo {

std::string Utf8(const std::string& bytes) {
    if (CPLIsUTF8(bytes.c_str(), static_cast<int>(bytes.size())))
        return bytes;
    char* recoded = CPLRecode(bytes.c_str(), "CP1251", CPL_ENC_UTF8);
    std::string text = recoded ? recoded : bytes;
    CPLFree(recoded);
    return text;
}

} // namespace geo
