#include "operations/MarkCommands.h"

#include "platform/ProgramInfo.h"

#include "operations/MapListLoad.h"
#include "platform/Names.h"

#include <algorithm>

namespace velmora {
namespace {

void LogMarked(const TMapRows& rows, ICommandHost& host) {
    host.Log("Maps marked: " + std::to_string(CountMarked(rows)));
}

template <class F> void MarkEach(TMapRows& rows, const TRowFlags& shown, ICommandHost& host, F&& newMark) {
    if (rows.empty())
        return;
    // A map that failed to load is never marked by a command: only the user's own tick marks it.
    for (size_t i = 0; i < rows.size(); ++i)
        if (shown.empty() || (i < shown.size() && shown[i]))
            rows[i]->Checked = rows[i]->LoadError.empty() && newMark(i, *rows[i]);
    LogMarked(rows, host);
}

bool Selected(const TRowFlags& selected, size_t i) {
    return i < selected.size() && selected[i];
}

} // namespace

int CountMarked(const TMapRows& rows) {
    return static_cast<int>(
        std::count_if(rows.begin(), rows.end(), [](const auto& r) { return r->Checked; }));
}

void MarkAll(TMapRows& rows, ICommandHost& host, const TRowFlags& shown) {
    MarkEach(rows, shown, host, [](size_t, const TMapRow&) { return true; });
}

void MarkNone(TMapRows& rows, ICommandHost& host, const TRowFlags& shown) {
    MarkEach(rows, shown, host, [](size_t, const TMapRow&) { return false; });
}

void MarkInvert(TMapRows& rows, ICommandHost& host, const TRowFlags& shown) {
    MarkEach(rows, shown, host, [](size_t, const TMapRow& r) { return !r.Checked; });
}

void MarkSelected(TMapRows& rows, const TRowFlags& selected, ICommandHost& host, const TRowFlags& shown) {
    MarkEach(rows, shown, host,
             [&](size_t i, const TMapRow& r) { return r.Checked || Selected(selected, i); });
}

void MarkSelectedOnly(TMapRows& rows, const TRowFlags& selected, ICommandHost& host, const TRowFlags& shown) {
    MarkEach(rows, shown, host, [&](size_t i, const TMapRow&) { return Selected(selected, i); });
}

void MarkCorrect(TMapRows& rows, ICommandHost& host, const TRowFlags& shown) {
    MarkEach(rows, shown, host, [](size_t, const TMapRow& r) { return r.Data.Correct; });
}

void MarkMapPathIsImagePath(TMapRows& rows, ICommandHost& host, const TRowFlags& shown) {
    MarkEach(rows, shown, host,
             [](size_t, const TMapRow& r) { return platform::AsciiEqual(r.Texts[0], r.Texts[4]); });
}

int RemoveMarked(TMapRows& rows, TDirList& dirsInUse, bool& listChanged, ICommandHost& host) {
    if (rows.empty())
        return 0;
    const size_t before = rows.size();
    // One pass that keeps the order of the rows left: deleting one by one from the end would be
    // quadratic on a list of 200 000 rows.
    rows.erase(std::remove_if(rows.begin(), rows.end(), [](const auto& r) { return r->Checked; }),
               rows.end());
    const int removed = static_cast<int>(before - rows.size());
    if (removed > 0)
        listChanged = true;
    host.Log("");
    host.Log("Items removed: " + std::to_string(removed));
    host.Log("Maps loaded: " + std::to_string(rows.size()));
    host.Log("Directories with maps: " + std::to_string(CollectDirsInUse(rows, dirsInUse)));
    return removed;
}

void ShowDirs(const TDirList& dirsInUse, ICommandHost& host) {
    host.Log("");
    for (const auto& dir : dirsInUse)
        host.Log(dir);
}

void About(bool useTolva, ICommandHost& host) {
    const std::string rule(49, '-');
    host.Log(rule);
    host.Log("Velmora v. 0.0.0.2 (Alpha)");
    if (useTolva)
        host.Log("Tolva module version 0.0.1.3");
    host.Log(std::string("Licence: ") + ProductLicence + ", package " + ProductVersion);
    host.Log(rule);
}

} // namespace velmora
