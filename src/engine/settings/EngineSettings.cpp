#include "engine/settings/EngineSettings.h"

#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "platform/Names.h"
#include "platform/NumberText.h"

#include <cmath>

namespace tolva {

namespace {

constexpr const char* kSection = "ct";

// One setting: its key and the member that holds it. Exactly one of the two members is set.
struct Setting {
    const char* key;
    int32_t EngineSettings::*integer;
    float EngineSettings::*real;
};

// In the order in which the file is read and written.
const Setting kSettings[] = {
    {"ctMinRAM", &EngineSettings::ctMinRAM, nullptr},
    {"ctMaxRAM", &EngineSettings::ctMaxRAM, nullptr},
    {"ctMinBlocks", &EngineSettings::ctMinBlocks, nullptr},
    {"ctMaxBlocks", &EngineSettings::ctMaxBlocks, nullptr},
    {"ctMaxBlockSizeLocal", &EngineSettings::ctMaxBlockSizeLocal, nullptr},
    {"ctMaxBlockSizeLAN", &EngineSettings::ctMaxBlockSizeLAN, nullptr},
    {"ctSupposedSectorSize", &EngineSettings::ctSupposedSectorSize, nullptr},
    {"ctLowWeight", nullptr, &EngineSettings::ctLowWeight},
    {"ctHighWeight", nullptr, &EngineSettings::ctHighWeight},
    {"ctBlockSizeToTotalSize", nullptr, &EngineSettings::ctBlockSizeToTotalSize},
    {"ctFileSizeOnCreate", &EngineSettings::ctFileSizeOnCreate, nullptr},
    {"ctMemAllocNoCache", &EngineSettings::ctMemAllocNoCache, nullptr},
    {"ctDontLessThan", &EngineSettings::ctDontLessThan, nullptr},
    {"ctMultiThreadM2", &EngineSettings::ctMultiThreadM2, nullptr},
    {"ctMinM2Weight", nullptr, &EngineSettings::ctMinM2Weight},
};

constexpr const char* kPlannerKey = "ctPlanner";

} // namespace

std::string PlannerName(int32_t planner) {
    return planner == kPlannerClassic ? "classic" : "auto";
}

std::optional<int32_t> PlannerFromText(std::string_view text) {
    const std::string lower = platform::AsciiLowerString(text);
    for (const int32_t planner : {kPlannerClassic, kPlannerAuto})
        if (lower == PlannerName(planner))
            return planner;
    return std::nullopt;
}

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

EngineSettings ReadTolvaSettings(const std::string& fileName) {
    const platform::IniFile ini(fileName);
    const EngineSettings defaults;
    EngineSettings settings;
    for (const auto& s : kSettings) {
        if (s.integer) {
            settings.*s.integer = ini.ReadInteger(kSection, s.key, defaults.*s.integer);
        } else {
            settings.*s.real =
                SettingFloatFromText(ini.ReadString(kSection, s.key, {})).value_or(defaults.*s.real);
        }
    }
    settings.ctVerify = ini.ReadInteger(kSection, "ctVerify", defaults.ctVerify);
    settings.ctPlanner =
        PlannerFromText(ini.ReadString(kSection, kPlannerKey, {})).value_or(defaults.ctPlanner);
    return settings;
}

platform::Result<void> WriteTolvaSettings(const std::string& fileName, const EngineSettings& settings) {
    platform::IniFile ini(fileName);
    for (const auto& s : kSettings) {
        if (s.integer)
            ini.WriteInteger(kSection, s.key, settings.*s.integer);
        else
            ini.WriteString(kSection, s.key, SettingFloatText(settings.*s.real));
    }
    ini.WriteString(kSection, kPlannerKey, PlannerName(settings.ctPlanner));
    return ini.Save();
}

std::string TolvaSettingsFileName() {
    return platform::SettingsFilePath("tolva.ini");
}

} // namespace tolva
