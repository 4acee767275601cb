#pragma once

// The copy engine's fifteen tuning values as one value, read from and written to tolva.ini. Each copy
// carries the settings it was validated and planned with: validation gives them to every task it
// builds, planning reads them from the task, and the copiers from their task.

#include "platform/KeepAttributes.h"
#include "platform/Result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolva {

inline constexpr int32_t kPlannerClassic = 0;
inline constexpr int32_t kPlannerAuto = 1;

/// The settings of section "ct" of tolva.ini. The members are named after their keys; a value made
/// without the file holds the defaults, which is what a missing file or key gives.
struct EngineSettings {
    int32_t ctMinRAM = 2097152;
    int32_t ctMaxRAM = 536870912;
    int32_t ctMinBlocks = 4;
    int32_t ctMaxBlocks = 64;
    int32_t ctMaxBlockSizeLocal = 67108864;
    int32_t ctMaxBlockSizeLAN = 16777216;
    int32_t ctSupposedSectorSize = 65536;
    float ctLowWeight = 0.01f;
    float ctHighWeight = 0.05f;
    float ctBlockSizeToTotalSize = 0.0625f;
    int32_t ctFileSizeOnCreate = 1;
    int32_t ctMemAllocNoCache = 0;
    int32_t ctDontLessThan = 131072;
    int32_t ctMultiThreadM2 = -1;
    float ctMinM2Weight = 0.3f;
    /// 1: every copy of the window reads each finished destination back and compares it with its source.
    /// Read from tolva.ini when the key is there (default 0); the settings editor neither shows nor
    /// writes it, and keeps it in the file as it keeps every key it does not know.
    int32_t ctVerify = 0;
    /// How tasks are planned: kPlannerClassic keeps the plan the engine always made (one direct read
    /// per mid-size file, one thread on a shared disk), kPlannerAuto packs files into blocks, overlaps
    /// reading and writing unless the disk is known to spin, and picks direct I/O or the page cache by
    /// the task's file sizes. Held in the file as its name ("classic", "auto"); another text gives
    /// the default.
    int32_t ctPlanner = kPlannerAuto;
    /// What every copy keeps of its sources besides their bytes: all of it by default, as cp -a keeps it.
    /// Held in the file as the names of the parts kept, PreserveText; a text that names something else
    /// gives the default. Like ctVerify, the settings editor neither shows nor writes it and keeps it in
    /// the file.
    platform::TKeptAttributes ctPreserve;

    bool operator==(const EngineSettings&) const = default;
};

/// The name of a planner as tolva.ini, tolva-copy --planner and the settings editor write it; the
/// default's name for a value out of the range.
std::string PlannerName(int32_t planner);

/// The planner a name stands for, in any letter case; no value for any other text.
std::optional<int32_t> PlannerFromText(std::string_view text);

/// The parts of a copy's attributes as tolva.ini's ctPreserve and tolva-copy --no-preserve name them:
/// "mode" (permission bits and the ACL), "ownership", "timestamps", "xattr", "links" (hard links within
/// the copied files), "sparse" (holes), separated by commas; "all" and "none" stand for every part and
/// for no part.
std::string PreserveText(const platform::TKeptAttributes& kept);

/// The parts a text names, in any letter case; no value when one of its names is none of those.
std::optional<platform::TKeptAttributes> PreserveFromText(std::string_view text);

/// kept without the parts that off holds.
platform::TKeptAttributes KeptWithout(const platform::TKeptAttributes& kept,
                                      const platform::TKeptAttributes& off);

/// What a setting of the fifteen means to a user, and the values it takes: a switch lists its values,
/// any other setting its least and greatest.
struct SettingMeaning {
    const char* key;
    const char* caption; // what it is, as a user would say it
    const char* unit;    // "bytes", "blocks", "share of the file", or "" for a switch
    const char* help;    // what changing it does
    double least;
    double most;
    std::vector<int32_t> choices; // a switch: the only values it takes; empty otherwise
};

/// The meaning of the setting of that key; nullptr for another key.
const SettingMeaning* MeaningOf(std::string_view key);

/// Why value does not fit the setting ("ctMemAllocNoCache: 5 is not one of 0, 1"); no value when it fits.
std::optional<std::string> SettingValueProblem(const SettingMeaning& meaning, double value);

/// The settings in the ini file; missing or malformed values give their defaults.
EngineSettings ReadTolvaSettings(const std::string& fileName);

/// Writes the fifteen values and ctPlanner into section "ct" of the ini file, keeping its other sections and
/// keys. The error's text names the file when it cannot be written.
platform::Result<void> WriteTolvaSettings(const std::string& fileName, const EngineSettings& settings);

/// The settings file shared by Velmora and TolvaSettings: "tolva.ini" in the settings folder.
std::string TolvaSettingsFileName();

/// A float setting as the file and the settings editor show it: the general text of the single-precision
/// value widened to double, up to 15 significant digits, in the user's locale (0.01f gives
/// "0.00999999977648258").
std::string SettingFloatText(float value);

/// Reads such a text in the user's locale, rounded to single precision. No value for a text in another
/// form or one beyond the range of a float.
std::optional<float> SettingFloatFromText(std::string_view text);

} // namespace tolva
