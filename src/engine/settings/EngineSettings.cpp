#include "engine/settings/EngineSettings.h"

#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "platform/NumberText.h"

#include <cmath>

namespace tolva {

int32_t ctMinRAM = 0;
int32_t ctMaxRAM = 0;
int32_t ctMinBlocks = 0;
int32_t ctMaxBlocks = 0;
int32_t ctMaxBlockSizeLocal = 0;
int32_t ctMaxBlockSizeLAN = 0;
int32_t ctSupposedSectorSize = 0;
float ctLowWeight = 0;
float ctHighWeight = 0;
float ctBlockSizeToTotalSize = 0;
int32_t ctFileSizeOnCreate = 0;
int32_t ctMemAllocNoCache = 0;
int32_t ctDontLessThan = 0;
int32_t ctMultiThreadM2 = 0;
int32_t ctVerify = 0;
float ctMinM2Weight = 0;

namespace {

constexpr const char* kSection = "ct";

// One setting: its key, where it lives and its default. Exactly one of the two pointers is set.
struct Setting {
    const char* key;
    int32_t* integer;
    float* real;
    double byDefault;
};

// In the order in which the file is read and written.
const Setting kSettings[] = {
    {"ctMinRAM", &ctMinRAM, nullptr, 2097152},
    {"ctMaxRAM", &ctMaxRAM, nullptr, 536870912},
    {"ctMinBlocks", &ctMinBlocks, nullptr, 4},
    {"ctMaxBlocks", &ctMaxBlocks, nullptr, 64},
    {"ctMaxBlockSizeLocal", &ctMaxBlockSizeLocal, nullptr, 67108864},
    {"ctMaxBlockSizeLAN", &ctMaxBlockSizeLAN, nullptr, 16777216},
    {"ctSupposedSectorSize", &ctSupposedSectorSize, nullptr, 65536},
    {"ctLowWeight", nullptr, &ctLowWeight, 0.01},
    {"ctHighWeight", nullptr, &ctHighWeight, 0.05},
    {"ctBlockSizeToTotalSize", nullptr, &ctBlockSizeToTotalSize, 0.0625},
    {"ctFileSizeOnCreate", &ctFileSizeOnCreate, nullptr, 1},
    {"ctMemAllocNoCache", &ctMemAllocNoCache, nullptr, 0},
    {"ctDontLessThan", &ctDontLessThan, nullptr, 131072},
    {"ctMultiThreadM2", &ctMultiThreadM2, nullptr, -1},
    {"ctMinM2Weight", nullptr, &ctMinM2Weight, 0.3},
};

} // namespace

std::string SettingFloatText(float value) {
    return platform::FloatToText(static_cast<double>(value));
}

std::optional<float> SettingFloatFromText(std::string_view text) {
    const auto value = platform::TextToFloat(text);
    if (!value)
        return std::nullopt;
    const auto single = static_cast<float>(*value);
    if (!std::isfinite(single))
        return std::nullopt;
    return single;
}

void ResetTolvaSettingsToDefaults() {
    for (const auto& s : kSettings) {
        if (s.integer)
            *s.integer = static_cast<int32_t>(s.byDefault);
        else
            *s.real = static_cast<float>(s.byDefault);
    }
    ctVerify = 0;
}

void ReadTolvaSettings(const std::string& fileName) {
    const platform::IniFile ini(fileName);
    for (const auto& s : kSettings) {
        if (s.integer) {
            *s.integer = ini.ReadInteger(kSection, s.key, static_cast<int32_t>(s.byDefault));
        } else {
            *s.real = SettingFloatFromText(ini.ReadString(kSection, s.key, {}))
                          .value_or(static_cast<float>(s.byDefault));
        }
    }
    ctVerify = ini.ReadInteger(kSection, "ctVerify", 0);
}

platform::Result<void> WriteTolvaSettings(const std::string& fileName) {
    platform::IniFile ini(fileName);
    for (const auto& s : kSettings) {
        if (s.integer)
            ini.WriteInteger(kSection, s.key, *s.integer);
        else
            ini.WriteString(kSection, s.key, SettingFloatText(*s.real));
    }
    return ini.Save();
}

std::string TolvaSettingsFileName() {
    return platform::SettingsFilePath("tolva.ini");
}

} // namespace tolva
