#pragma once

// The copy engine's fifteen tuning values, program-wide.
// They are zero until ReadTolvaSettings runs; a program that never reads them never uses the engine.

#include "platform/Result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tolva {

extern int32_t ctMinRAM;
extern int32_t ctMaxRAM;
extern int32_t ctMinBlocks;
extern int32_t ctMaxBlocks;
extern int32_t ctMaxBlockSizeLocal;
extern int32_t ctMaxBlockSizeLAN;
extern int32_t ctSupposedSectorSize;
extern float ctLowWeight;
extern float ctHighWeight;
extern float ctBlockSizeToTotalSize;
extern int32_t ctFileSizeOnCreate;
extern int32_t ctMemAllocNoCache;
extern int32_t ctDontLessThan;
extern int32_t ctMultiThreadM2;
/// 1: every copy of the window reads each finished destination back and compares it with its source.
/// Read from tolva.ini when the key is there (default 0); the settings editor neither shows nor
/// writes it, and keeps it in the file as it keeps every key it does not know.
extern int32_t ctVerify;
extern float ctMinM2Weight;

/// Fills the fifteen values from the ini file; missing or malformed values give their defaults.
void ReadTolvaSettings(const std::string& fileName);

/// Writes the fifteen values into section "ct" of the ini file, keeping its other sections and keys.
/// The error's text names the file when it cannot be written.
platform::Result<void> WriteTolvaSettings(const std::string& fileName);

/// Sets the fifteen values to their defaults (what ReadTolvaSettings gives for a missing file).
void ResetTolvaSettingsToDefaults();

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
