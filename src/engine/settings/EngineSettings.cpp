/*
 * Moves the engine's settings between an EngineSettings value and one section of an ini file, and
 * describes the numeric ones with their limits. One table ties each numeric key to its member, so
 * reading and writing walk the same list, while the planner and the kept attributes pass through
 * text converters. When a text does not convert, reading takes the member's value from a
 * default-built EngineSettings. Reading does not apply the limits; SettingValueProblem is a
 * separate check on a single value.
 */
#include "engine/settings/EngineSettings.h"

#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "platform/Names.h"
#include "platform/NumberText.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <sstream>

namespace tolva {

namespace {

constexpr const char* kSection = "ct";

// One setting: its key and the member that holds it. Exactly one of the two members is set.
struct Setting {
    const char* key;
    // Reading and writing test only this pointer: null sends them to the real member, so a row
    // with both null would dereference a null member pointer.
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

// Kept out of kSettings because these two are stored as words, not as numbers.
constexpr const char* kPlannerKey = "ctPlanner";
constexpr const char* kPreserveKey = "ctPreserve";

// The parts of a copy's attributes by their names, in the order PreserveText writes them.
struct PreservePart {
    // Compared with lower-cased input, so a name written here with a capital would never match.
    std::string_view name;
    bool platform::TKeptAttributes::*kept;
};
// PreserveText, PreserveFromText and KeptWithout reach the flags only through this table, so a new
// flag needs a row here to be named, parsed or switched off.
constexpr PreservePart kPreserveParts[] = {
    {"mode", &platform::TKeptAttributes::Mode},
    {"ownership", &platform::TKeptAttributes::Owner},
    {"timestamps", &platform::TKeptAttributes::Times},
    {"xattr", &platform::TKeptAttributes::ExtendedAttributes},
    {"links", &platform::TKeptAttributes::HardLinks},
    {"sparse", &platform::TKeptAttributes::Holes},
};

// Limits are doubles so that one check serves whole numbers and fractions; a double holds every
// 32-bit integer exactly.
constexpr double kInt32Max = 2147483647.0;
constexpr double kGiB = 1073741824.0;

// In the order of kSettings.
const SettingMeaning kMeanings[] = {
    {"ctMinRAM",
     "Least copy memory of a task",
     "bytes",
     "Also the first block size the single-thread copier tries.",
     65536,
     kInt32Max,
     {}},
    {"ctMaxRAM",
     "Most copy memory of a task",
     "bytes",
     "The blocks of a task never take more.",
     65536,
     kInt32Max,
     {}},
    {"ctMinBlocks",
     "Fewest blocks of a block copy",
     "blocks",
     "A block size leaving fewer is not taken.",
     1,
     1024,
     {}},
    {"ctMaxBlocks",
     "Most blocks of a block copy",
     "blocks",
     "More blocks let reading run further ahead.",
     1,
     1024,
     {}},
    {"ctMaxBlockSizeLocal",
     "Largest block between local disks",
     "bytes",
     "The most one read or write moves when source and destination are on this machine.",
     4096,
     kGiB,
     {}},
    {"ctMaxBlockSizeLAN",
     "Largest block over the network",
     "bytes",
     "The most one read or write moves when the source or the destination is on the network.",
     4096,
     kGiB,
     {}},
    {"ctSupposedSectorSize",
     "Sector size assumed",
     "bytes",
     "Files are padded to multiples of it for unbuffered writes; twice it is the smallest block.",
     512,
     kGiB,
     {}},
    {"ctLowWeight",
     "Low weight",
     "share of the task's bytes (0 to 1)",
     "When files smaller than a block hold this share of the bytes, that block size is taken.",
     0,
     1,
     {}},
    {"ctHighWeight",
     "High weight",
     "share of the task's bytes (0 to 1)",
     "When they hold this share, the next smaller block size is taken instead.",
     0,
     1,
     {}},
    {"ctBlockSizeToTotalSize",
     "Largest block to the task's size",
     "share of the task's bytes (0 to 1)",
     "A block is never larger than this share of all the bytes of the task.",
     0,
     1,
     {}},
    {"ctFileSizeOnCreate",
     "Give each new file its size first",
     "switch: -1, 0 or 1",
     "1 always, 0 never, -1 when source and destination are different drives.",
     -1,
     1,
     {-1, 0, 1}},
    {"ctMemAllocNoCache",
     "Copy memory without processor caching",
     "switch: 0 or 1",
     "1 takes copy memory the processor does not cache, 0 normal memory.",
     0,
     1,
     {0, 1}},
    {"ctDontLessThan",
     "Small files below",
     "bytes",
     "Files smaller than this form the small-files task.",
     0,
     kInt32Max,
     {}},
    {"ctMultiThreadM2",
     "Two-thread block copier",
     "switch: -1, 0 or 1",
     "1 always the two-thread copier, 0 always the one-thread copier, -1 planning chooses.",
     -1,
     1,
     {-1, 0, 1}},
    {"ctMinM2Weight",
     "Small-file weight for one thread",
     "share of the task's bytes (0 to 1)",
     "Above this share of small-file bytes, planning left to choose takes the one-thread copier.",
     0,
     1,
     {}},
};

} // namespace

// The result points into the static table, so the caller must not free it. The key must match
// exactly, capitals included; null comes back for keys without a row, among them ctVerify,
// ctPlanner and ctPreserve.
const SettingMeaning* MeaningOf(std::string_view key) {
    for (const SettingMeaning& m : kMeanings)
        if (key == m.key)
            return &m;
    return nullptr;
}

// Returns nothing when the value is allowed, otherwise a sentence that starts with the key. A list
// of choices takes precedence over the range: for ctMultiThreadM2, 0.5 lies between -1 and 1 but
// yields "ctMultiThreadM2: 0.5 is not one of -1, 0, 1".
std::optional<std::string> SettingValueProblem(const SettingMeaning& meaning, double value) {
    const auto number = [](double v) {
        std::ostringstream text;
        // The stream's default of six digits would show 2147483647 as 2.14748e+09; fifteen print
        // it in full and still show 0.1 as 0.1.
        text << std::setprecision(15) << v;
        return text.str();
    };
    if (!meaning.choices.empty()) {
        for (const int32_t choice : meaning.choices)
            if (value == choice)
                return std::nullopt;
        std::string list;
        for (const int32_t choice : meaning.choices)
            list += (list.empty() ? "" : ", ") + std::to_string(choice);
        return std::string(meaning.key) + ": " + number(value) + " is not one of " + list;
    }
    // Both ends are allowed. A NaN fails both comparisons and so is reported as a problem.
    if (value >= meaning.least && value <= meaning.most)
        return std::nullopt;
    return std::string(meaning.key) + ": " + number(value) + " is not between " + number(meaning.least) +
           " and " + number(meaning.most);
}

// Any number other than kPlannerClassic comes out as "auto", so the text is always one that
// PlannerFromText accepts.
std::string PlannerName(int32_t planner) {
    return planner == kPlannerClassic ? "classic" : "auto";
}

// Matches against PlannerName itself, so the two directions cannot drift apart in spelling. Case
// is ignored: "Classic" gives kPlannerClassic.
std::optional<int32_t> PlannerFromText(std::string_view text) {
    const std::string lower = platform::AsciiLowerString(text);
    for (const int32_t planner : {kPlannerClassic, kPlannerAuto})
        if (lower == PlannerName(planner))
            return planner;
    return std::nullopt;
}

// The default-built value is tested first and gets the short word "all". Otherwise the set flags
// are listed in table order, so Mode and Times alone give "mode,timestamps", and no flag at all
// gives "none".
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

// Starts with every part off and switches on those named, in any order and with repeats allowed.
// One unknown or empty name rejects the whole text, so a caller never gets half a list. "none" is
// accepted only by itself: it has no row in the table, so "mode,none" is refused.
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
        // The second test catches a trailing comma. In "mode," the comma is at 4 and the size is
        // 5; without the test the rest would become empty, the loop would end and the text would
        // pass. A doubled comma, as in "mode,,xattr", shows up as an empty name on the next round.
        if (name.empty() || (comma != std::string_view::npos && comma + 1 == rest.size()))
            return std::nullopt;
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        const auto* part = std::find_if(std::begin(kPreserveParts), std::end(kPreserveParts),
                                        [name](const PreservePart& p) { return p.name == name; });
        if (part == std::end(kPreserveParts)) {
            // Unlike "none", "all" may stand inside a list; names after it only set flags again.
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

// Gives the parts set in kept and not in off; off can only remove. With mode, timestamps and xattr
// kept and timestamps off, mode and xattr remain. Starting from a copy of kept carries over
// whatever the table does not name.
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

// Gives no value both for text that is not a number and for one a float cannot hold.
std::optional<float> SettingFloatFromText(std::string_view text) {
    const auto value = platform::TextToFloat(text);
    if (!value)
        return std::nullopt;
    const auto single = static_cast<float>(*value);
    // Tested after narrowing, since 1e39 is finite as a double but becomes infinite as a float.
    if (!std::isfinite(single))
        return std::nullopt;
    return single;
}

// Each key falls back by itself, so one bad entry leaves the others as read.
EngineSettings ReadTolvaSettings(const std::string& fileName) {
    const platform::IniFile ini(fileName);
    const EngineSettings defaults;
    EngineSettings settings;
    for (const auto& s : kSettings) {
        if (s.integer) {
            settings.*s.integer = ini.ReadInteger(kSection, s.key, defaults.*s.integer);
        } else {
            // Read as text first, so that a malformed number ends at the default just as a missing
            // one does.
            settings.*s.real =
                SettingFloatFromText(ini.ReadString(kSection, s.key, {})).value_or(defaults.*s.real);
        }
    }
    settings.ctVerify = ini.ReadInteger(kSection, "ctVerify", defaults.ctVerify);
    settings.ctPlanner =
        PlannerFromText(ini.ReadString(kSection, kPlannerKey, {})).value_or(defaults.ctPlanner);
    // Two fallbacks meet here: a missing key reads as "all", while a text with an unknown name
    // takes the default member.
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
    // Written as a word because PlannerFromText knows only the names; a number here would be read
    // back as the default.
    ini.WriteString(kSection, kPlannerKey, PlannerName(settings.ctPlanner));
    // Save's result is the only report of failure the caller gets.
    return ini.Save();
}

std::string TolvaSettingsFileName() {
    return platform::SettingsFilePath("tolva.ini");
}

} // namespace tolva
