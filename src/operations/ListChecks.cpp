#include "operations/ListChecks.h"

#include "engine/copiers/SourceFiles.h"
#include "engine/progress/ProgressTexts.h"
#include "mapfiles/MapItem.h"
#include "mapfiles/PathTests.h"
#include "platform/Files.h"
#include "platform/LocaleText.h"

#include <algorithm>
#include <functional>
#include <unordered_map>
#include <unordered_set>

namespace velmora {
namespace {

constexpr char Sep = platform::PathSeparator;

// Lower-cases the Cyrillic letters of code page 1251 and the ASCII letters. 0xC0-0xDF are the capitals
// А to Я, 0xE0-0xFF their small letters; 0xA8 is Ё.
char FoldCp1251(char c) {
    auto b = static_cast<unsigned char>(c);
    if ((b >= 'A' && b <= 'Z') || (b >= 0xC0 && b <= 0xDF))
        return static_cast<char>(b + 0x20);
    if (b == 0xA8)
        return static_cast<char>(0xB8);
    return c;
}

std::string FoldCase(const std::string& text) {
    std::string folded;
    if (platform::FoldCaseUtf8(text, folded))
        return folded;
    folded = text;
    for (char& c : folded)
        c = FoldCp1251(c);
    return folded;
}

using TKeyOf = std::function<std::string(const TMapRow&)>;

// The marked rows are unique when no two of their keys are equal without regard to letter case.
// The first row whose key repeats an earlier one goes to repeated.
bool KeysUnique(const TMapRows& rows, const TKeyOf& keyOf, const TMapRow** repeated) {
    if (rows.empty())
        return false;
    std::unordered_set<std::string> keys;
    for (const auto& row : rows) {
        if (row->Checked && !keys.insert(FoldCase(keyOf(*row))).second) {
            if (repeated)
                *repeated = row.get();
            return false;
        }
    }
    return true;
}

void LogAnswer(ICommandHost& host, bool yes) {
    host.Log(yes ? "Yes" : "No");
}

// Logs a line for each marked row whose key repeats an earlier marked row's, naming both, and returns both
// as flags.
std::vector<bool> PointAtCollisions(const TMapRows& rows, const TKeyOf& keyOf, const std::string& what,
                                    ICommandHost& host) {
    std::vector<bool> colliding(rows.size(), false);
    std::unordered_map<std::string, std::size_t> first;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!rows[i]->Checked)
            continue;
        const auto [at, added] = first.emplace(FoldCase(keyOf(*rows[i])), i);
        if (added)
            continue;
        colliding[at->second] = colliding[i] = true;
        host.Log(rows[i]->Data.MapFileName + " - same " + what + " as " + rows[at->second]->Data.MapFileName);
    }
    return colliding;
}

std::vector<bool> RunUniquenessCheck(const TMapRows& rows, const char* caption, const TKeyOf& keyOf,
                                     const std::string& what, ICommandHost& host) {
    if (rows.empty())
        return {};
    host.Log(caption);
    std::vector<bool> colliding = PointAtCollisions(rows, keyOf, what, host);
    LogAnswer(host, std::find(colliding.begin(), colliding.end(), true) == colliding.end());
    return colliding;
}

std::string MapFileKey(const TMapRow& r) {
    return r.Texts[mapfiles::colMapFile];
}

std::string MapDirKey(const TMapRow& r) {
    return r.Texts[mapfiles::colMapPath] + Sep + r.Texts[mapfiles::colMapName];
}

std::string ImageDirKey(const TMapRow& r) {
    return mapfiles::GetImageDir(r.Texts, r.Data) + Sep + r.Texts[mapfiles::colMapName];
}

} // namespace

bool MapFileNamesUnique(const TMapRows& rows, const TMapRow** repeated) {
    return KeysUnique(rows, MapFileKey, repeated);
}

bool MapDirNamesUnique(const TMapRows& rows, const TMapRow** repeated) {
    return KeysUnique(rows, MapDirKey, repeated);
}

bool ImageDirNamesUnique(const TMapRows& rows, const TMapRow** repeated) {
    return KeysUnique(rows, ImageDirKey, repeated);
}

std::string MapNameProblem(const std::string& name, const std::string& mapFile) {
    if (name.empty())
        return "the map name is empty";
    for (char c : name) {
        auto u = static_cast<unsigned char>(c);
        if (u < 32 || u == 127)
            return "the map name holds a control character";
    }
    if (!mapfiles::IsValidNameChars(name))
        return "the map name holds a character that file names cannot hold";
    if (!mapfiles::IsValidPath(platform::JoinPath(platform::PathDir(mapFile), name)))
        return "the map name is not a valid file name";
    return {};
}

bool MapNamesUsable(const TMapRows& rows, std::vector<bool>& selected) {
    selected.assign(rows.size(), false);
    bool usable = true;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const TMapRow& row = *rows[i];
        if (!row.Checked)
            continue;
        if (!MapNameProblem(row.Texts[mapfiles::colMapName], row.Data.MapFileName).empty()) {
            selected[i] = true;
            usable = false;
        }
    }
    return usable;
}

std::uint64_t MarkedImagesSize(const TMapRows& rows) {
    std::uint64_t total = 0;
    for (const auto& row : rows) {
        if (!row->Checked || !row->Data.Correct)
            continue;
        auto image = platform::JoinPath(mapfiles::GetImageDir(row->Texts, row->Data),
                                        row->Texts[mapfiles::colImageName]);
        total += static_cast<std::uint64_t>(tolva::GetFileSize64(image)); // 0 when it is not found
    }
    return total;
}

std::vector<bool> CheckUnique(const TMapRows& rows, ICommandHost& host) {
    return RunUniquenessCheck(rows, CheckUniqueCaption, MapFileKey, "map file name", host);
}

std::vector<bool> CheckMapNames(const TMapRows& rows, ICommandHost& host) {
    std::vector<bool> selected;
    if (rows.empty())
        return selected;
    host.Log(CheckMapNamesCaption);
    const bool usable = MapNamesUsable(rows, selected);
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (selected[i]) {
            const TMapRow& row = *rows[i];
            host.Log(row.Data.MapFileName + " - " +
                     MapNameProblem(row.Texts[mapfiles::colMapName], row.Data.MapFileName));
        }
    LogAnswer(host, usable);
    return selected;
}

std::vector<bool> CheckMapNamesAndMapPathsAreUnique(const TMapRows& rows, ICommandHost& host) {
    return RunUniquenessCheck(rows, CheckMapPathsCaption, MapDirKey, "map path + map name", host);
}

std::vector<bool> CheckMapNamesAndImagePathsAreUnique(const TMapRows& rows, ICommandHost& host) {
    return RunUniquenessCheck(rows, CheckImagePathsCaption, ImageDirKey, "image path + map name", host);
}

void CalcImagesSize(const TMapRows& rows, ICommandHost& host) {
    if (rows.empty())
        return;
    host.Log("");
    host.Log("Map images take " + tolva::FormatSize(static_cast<std::int64_t>(MarkedImagesSize(rows))));
}

} // namespace velmora
