#include "operations/MapListLoad.h"

#include "mapfiles/MapScan.h"
#include "operations/RowLoading.h"
#include "platform/Files.h"

#include <stdexcept>

#include <unordered_map>

namespace velmora {
namespace {

TMapRow& NewRow(TMapRows& rows, const std::string& mapFile) {
    auto row = std::make_unique<TMapRow>();
    row->Data.MapFileName = mapFile;
    rows.push_back(std::move(row));
    return *rows.back();
}

} // namespace

TMapRow& AddMapItem(TMapRows& rows, const std::string& mapFile, bool reuse) {
    if (reuse)
        for (auto& row : rows)
            if (row->Data.MapFileName == mapFile)
                return *row;
    return NewRow(rows, mapFile);
}

void ScanDirectory(TMapRows& rows, const std::string& dir, bool reuse, ICommandHost& host) {
    if (!platform::IsDirectory(dir)) {
        host.Log("Directory does not exist");
        return;
    }
    std::vector<std::string> files;
    if (platform::Result<void> listed = mapfiles::ListMapFiles(dir, files); !listed.ok())
        throw std::runtime_error(dir + ": " + listed.error().Text);
    // Appending a folder to a long list looks every file up among the rows: an index keeps that
    // linear. It holds the first row of each path, as the search from the top would find it.
    std::unordered_map<std::string, TMapRow*> listed;
    if (reuse) {
        listed.reserve(rows.size());
        for (auto& row : rows)
            listed.emplace(row->Data.MapFileName, row.get());
    }
    std::vector<TRowLoad> loads;
    loads.reserve(files.size());
    for (auto& path : files) {
        TMapRow* row = nullptr;
        if (reuse) {
            auto it = listed.find(path);
            row = it != listed.end() ? it->second : nullptr;
        }
        loads.push_back(row ? TRowLoad{row, {}} : TRowLoad{nullptr, std::move(path)});
    }
    LoadRows(rows, loads);
}

int CollectDirsInUse(const TMapRows& rows, TDirList& dirsInUse) {
    dirsInUse.Clear();
    const std::string* previous = nullptr;
    for (const auto& row : rows) {
        // Rows of one directory mostly follow each other; the same text needs no second look-up.
        if (previous && *previous == row->Texts[0])
            continue;
        dirsInUse.Add(row->Texts[0]);
        previous = &row->Texts[0];
    }
    return dirsInUse.Count();
}

void WriteLoadSummary(const TMapRows& rows, TDirList& dirsInUse, ICommandHost& host) {
    host.Log("");
    host.Log("Maps loaded: " + std::to_string(rows.size()));
    host.Log("Directories with maps: " + std::to_string(CollectDirsInUse(rows, dirsInUse)));
}

void ScanTree(TMapRows& rows, TDirList& dirsInUse, const std::string& dir, ICommandHost& host) {
    rows.clear();
    std::vector<TRowLoad> loads;
    mapfiles::ForEachMapFile(dir, true, [&](const std::string& mapFile) {
        loads.push_back({nullptr, mapFile});
    });
    LoadRows(rows, loads);
    WriteLoadSummary(rows, dirsInUse, host);
}

std::optional<std::string> ChooseMapDirectory(const std::string& currentDir, ICommandHost& host) {
    // Without a usable current directory the dialog opens with nothing preselected.
    const std::string start =
        !currentDir.empty() && platform::IsDirectory(currentDir) ? currentDir : std::string();
    return host.ChooseFolder("Directory with map files", start);
}

void ChooseSingle(TMapRows& rows, TDirList& dirsInUse, const std::string& dir, ICommandHost& host) {
    rows.clear();
    ScanDirectory(rows, dir, false, host);
    WriteLoadSummary(rows, dirsInUse, host);
}

void AppendSingle(TMapRows& rows, TDirList& dirsInUse, const std::string& dir, ICommandHost& host) {
    ScanDirectory(rows, dir, true, host);
    WriteLoadSummary(rows, dirsInUse, host);
}

void ChooseWithSubdirs(TMapRows& rows, TDirList& dirsInUse, const std::string& dir, ICommandHost& host) {
    ScanTree(rows, dirsInUse, dir, host);
}

void RescanDirs(TMapRows& rows, TDirList& dirsInUse, ICommandHost& host) {
    // The directories are those of the list before it is cleared.
    const std::vector<std::string> dirs = dirsInUse.Items();
    rows.clear();
    for (const auto& dir : dirs)
        ScanDirectory(rows, dir, false, host);
    WriteLoadSummary(rows, dirsInUse, host);
}

} // namespace velmora
