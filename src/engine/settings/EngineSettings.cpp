#include "engine/settings/EngineSettings.h"

#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "platform/Names.h"
#include "platform/NumberText.h"

#include <algorithm>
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
constexpr const char* kPreserveKey = "ctPreserve";

// The parts of a copy's attributes by their names, in the order PreserveText writes them.
struct PreservePart {
    std::string_view name;
    bool platform::TKeptAttributes::*kept;
};
constexpr PreservePart kPreserveParts[] = {
    {"mode", &platform::TKeptAttributes::Mode},
    {"ownership", &platform::TKeptAttributes::Owner},
    {"timestamps", &platform::TKeptAttributes::Times},
    {"xattr", &platform::TKeptAttributes::ExtendedAttributes},
    {"links", &platform::TKeptAttributes::HardLinks},
    {"sparse", &platform::TKeptAttributes::Holes},
};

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

std::string PreserveText(const platform::TKeptAttributes& kept) {
    if (kept == platform::TKeptAttributes{})
        return "all";
    std::string text;
    for (const auto& part : kPreserveParts) {
        if (kept.*part.kept)
            text += (text.empty() ? "" : ",") + std::string(part.name);
    }
    return text.empty() ? "none" : text;
}

std::optional<platform::TKeptAttributes> PreserveFromText(std::string_view text) {
    const std::string lower = platform::AsciiLowerString(text);
    if (lower == "all")
        return platform::TKeptAttributes{};
    auto named = platform::TKeptAttributes::None();
    if (lower == "none")
        return named;
    if (lower.empty())
        return std::nullopt;
    std::string_view rest = lower;
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        const std::string_view name = rest.substr(0, comma);
        if (name.empty() || (comma != std::string_view::npos && comma + 1 == rest.size()))
            return std::nullopt;
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        const auto* part = std::find_if(std::begin(kPreserveParts), std::end(kPreserveParts),
                                        [name](const PreservePart& p) { return p.name == name; });
        if (part == std::end(kPreserveParts)) {
            if (name == "all")
                named = platform::TKeptAttributes{};
            else
                return std::nullopt;
        } else {
            named.*part->kept = true;
        }
    }
    return named;
}

platform::TKeptAttributes KeptWithout(const platform::TKeptAttributes& kept,
                                      const platform::TKeptAttributes& off) {
    platform::TKeptAttributes result = kept;
    for (const auto& part : kPreserveParts)
        result.*part.kept = kept.*part.kept && !(off.*part.kept);
    return result;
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
    settings.ctPreserve =
        PreserveFromText(ini.ReadString(kSection, kPreserveKey, "all")).value_or(defaults.ctPreserve);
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
