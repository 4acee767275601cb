#include "operations/MapListLoad.h"

#include "mapfiles/MapScan.h"
#include "platform/Files.h"

#include <unordered_map>
#include <unordered_set>

namespace velmora {

TMapRow& AddMapItem(TMapRows& rows, const std::string& mapFile, bool reuse) {
    if (reuse)
        for (auto& row : rows)
            if (row->Data.MapFileName == mapFile)
                return *row;
    auto row = std::make_unique<TMapRow>();
    row->Data.MapFileName = mapFile;
    rows.push_back(std::move(row));
    return *rows.back();
}

TListLoad::TListLoad(TKind kind, std::vector<std::string> dirs) : kind_(kind), dirs_(std::move(dirs)) {}

void TListLoad::Read(const TMapRows& rows, TLoadProgress& progress) {
    // Taken before any file is looked at: a file changed after it is stamped no older than this.
    const int64_t startNs = platform::WallClockNs();
    // Appending a folder to a long list looks every file up among the rows: an index keeps that linear.
    // It holds the first row of each path, as the search from the top would find it.
    std::unordered_map<std::string, TMapRow*> listed;
    if (kind_ == TKind::Append) {
        listed.reserve(rows.size());
        for (const auto& row : rows)
            listed.emplace(row->Data.MapFileName, row.get());
    }
    std::vector<TRowLoad> loads;
    const bool recursive = kind_ == TKind::Subdirs;
    for (const auto& dir : dirs_) {
        if (!platform::IsDirectory(dir)) {
            missing_.push_back(dir);
            continue;
        }
        mapfiles::ForEachMapFile(
            dir, recursive,
            [&](const std::string& path) {
                const auto it = listed.find(path);
                loads.push_back(it != listed.end() ? TRowLoad{it->second, {}} : TRowLoad{nullptr, path});
                progress.Found.fetch_add(1, std::memory_order_relaxed);
            },
            [&](const std::string& d, const platform::Error& e) { unlisted_.emplace_back(d, e.Text); });
        if (progress.Cancel.load())
            break;
    }
    std::unique_ptr<TMapCatalogue> catalogue;
    if (!cataloguePath_.empty() && !progress.Cancel.load()) {
        catalogue = OpenMapCatalogue(cataloguePath_, catalogueNotes_);
        for (std::size_t i = 0; catalogue && i < dirs_.size(); ++i)
            if (platform::IsDirectory(dirs_[i]))
                catalogue->LoadFolder(dirs_[i], recursive, catalogueNotes_);
    }
    read_ = ReadRows(std::move(loads), &progress, TCatalogueUse{catalogue.get(), startNs});
    fromCatalogue_ = read_.FromCatalogue;
    cancelled_ = progress.Cancel.load();
    if (catalogue)
        StoreInCatalogue(*catalogue);
}

void TListLoad::StoreInCatalogue(TMapCatalogue& catalogue) {
    std::vector<std::pair<std::string, TCatalogueEntry>> fresh;
    std::unordered_set<std::string_view> seen;
    seen.reserve(read_.Loads.size());
    for (std::size_t i = 0; i < read_.Loads.size(); ++i) {
        const TRowLoad& load = read_.Loads[i];
        seen.insert(load.Existing ? std::string_view(load.Existing->Data.MapFileName) : load.MapFile);
        if (i < read_.Fresh.size() && !read_.Fresh[i].Facts.empty())
            fresh.emplace_back(load.MapFile, std::move(read_.Fresh[i]));
    }
    read_.Fresh = {};
    // Entries of files no longer there are dropped, but only after a load that saw every file.
    std::vector<std::string> gone;
    if (!cancelled_)
        catalogue.ForEachLoaded([&](const std::string& path) {
            if (!seen.contains(path))
                gone.push_back(path);
        });
    if (fresh.empty() && gone.empty())
        return;
    if (auto written = catalogue.Write(fresh, gone); !written)
        catalogueNotes_.push_back(CatalogueNotWritten(cataloguePath_, written.error()));
}

void TListLoad::Apply(TMapRows& rows, TDirList& dirsInUse, ICommandHost& host, bool summary) {
    if (kind_ != TKind::Append)
        rows.clear();
    for (const std::string& note : catalogueNotes_)
        host.Log(note);
    for (std::size_t i = 0; i < missing_.size(); ++i)
        host.Log("Directory does not exist");
    for (const auto& [dir, reason] : unlisted_) {
        host.Log(dir + " - cannot be listed: " + reason);
        host.Failed(dir, "cannot be listed: " + reason);
    }
    LogLoadFailures(ApplyRows(rows, std::move(read_)), host);
    if (cancelled_)
        host.Log("Loading cancelled: the maps read so far are listed.");
    if (summary)
        WriteLoadSummary(rows, dirsInUse, host);
}

void LoadList(TMapRows& rows, TDirList& dirsInUse, TListLoad load, ICommandHost& host, bool summary) {
    TLoadProgress progress;
    load.Read(rows, progress);
    load.Apply(rows, dirsInUse, host, summary);
}

void LogLoadFailures(const std::vector<platform::Error>& failures, ICommandHost& host) {
    for (const platform::Error& failure : failures) {
        host.Log(failure.Path + " - not loaded: " + failure.Text);
        host.Failed(failure.Path, failure.Text);
    }
}

void RereadRows(TMapRows& rows, bool markedOnly, ICommandHost& host) {
    std::vector<TRowLoad> loads;
    loads.reserve(rows.size());
    for (auto& row : rows)
        if (!markedOnly || row->Checked)
            loads.push_back({row.get(), {}});
    LogLoadFailures(LoadRows(rows, std::move(loads)), host);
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
    std::size_t failed = 0;
    for (const auto& row : rows)
        failed += row->LoadError.empty() ? 0 : 1;
    host.Log("");
    host.Log("Maps loaded: " + std::to_string(rows.size() - failed));
    if (failed != 0)
        host.Log("Maps failed: " + std::to_string(failed));
    host.Log("Directories with maps: " + std::to_string(CollectDirsInUse(rows, dirsInUse)));
}

void ScanTree(TMapRows& rows, TDirList& dirsInUse, const std::string& dir, ICommandHost& host) {
    LoadList(rows, dirsInUse, TListLoad(TListLoad::TKind::Subdirs, {dir}), host);
}

std::optional<std::string> ChooseMapDirectory(const std::string& currentDir, ICommandHost& host) {
    // Without a usable current directory the dialog opens with nothing preselected.
    const std::string start =
        !currentDir.empty() && platform::IsDirectory(currentDir) ? currentDir : std::string();
    return host.ChooseFolder("Directory with map files", start);
}

void ChooseSingle(TMapRows& rows, TDirList& dirsInUse, const std::string& dir, ICommandHost& host) {
    LoadList(rows, dirsInUse, TListLoad(TListLoad::TKind::Single, {dir}), host);
}

void AppendSingle(TMapRows& rows, TDirList& dirsInUse, const std::string& dir, ICommandHost& host) {
    LoadList(rows, dirsInUse, TListLoad(TListLoad::TKind::Append, {dir}), host);
}

void ChooseWithSubdirs(TMapRows& rows, TDirList& dirsInUse, const std::string& dir, ICommandHost& host) {
    ScanTree(rows, dirsInUse, dir, host);
}

void RescanDirs(TMapRows& rows, TDirList& dirsInUse, ICommandHost& host) {
    // The directories are those of the list before it is cleared.
    LoadList(rows, dirsInUse, TListLoad(TListLoad::TKind::Rescan, dirsInUse.Items()), host);
}

} // namespace velmora
