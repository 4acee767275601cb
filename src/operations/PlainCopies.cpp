#include "operations/PlainCopies.h"

#include "engine/FilesUtils.h"
#include "mapfiles/MapItem.h"
#include "mapfiles/MapSave.h"
#include "operations/FieldEdits.h"
#include "operations/MapScan.h"
#include "operations/RowReload.h"
#include "operations/TextCompare.h"
#include "platform/Files.h"

namespace velmora {

void JustCopy(const TMapRows& rows, std::string& currentDir, ICommandHost& host) {
    if (rows.empty())
        return;
    const TCopyLayout layout(rows);
    int copied = 0;
    int rewritten = 0;
    if (ChooseCopyFolder("Where to copy map files", currentDir, host)) {
        for (const auto& row : rows) {
            if (!row->Checked)
                continue;
            const std::string dir = layout.TargetDir(currentDir, row->Texts[mapfiles::colMapPath]);
            const std::string target = platform::JoinPath(dir, row->Texts[mapfiles::colMapFile]);
            if (!MakeFolders(dir)) {
                host.Log(target + " - could not create directory");
                continue;
            }
            const bool existed = platform::PathExists(target);
            mapfiles::SaveMapLines(row->Data.Lines, target);
            ++copied;
            rewritten += existed ? 1 : 0;
        }
    }
    host.Log("Maps copied: " + std::to_string(copied));
    host.Log("Files rewriten: " + std::to_string(rewritten));
}

bool CopyMapsToImageDirs(const TMapRows& rows, std::vector<std::string>& copies, ICommandHost& host) {
    copies.clear();
    if (!RequireMarkedCorrect(rows, host))
        return false;
    int proceeded = 0;
    int rewritten = 0;
    for (const auto& row : rows) {
        if (!row->Checked || row->Texts[mapfiles::colImageFound] != "yes")
            continue;
        const std::string target =
            platform::JoinPath(row->Texts[mapfiles::colImagePath], row->Texts[mapfiles::colMapFile]);
        const bool existed = platform::PathExists(target);
        mapfiles::SaveMapLines(row->Data.Lines, target);
        copies.push_back(target);
        ++proceeded;
        rewritten += existed ? 1 : 0;
    }
    host.Log("Maps proceeded: " + std::to_string(proceeded));
    host.Log("Files rewriten: " + std::to_string(rewritten));
    return true;
}

TListUpdate CopyToImagesAndGo(TMapRows& rows, TDirList& dirsInUse, ICommandHost& host) {
    if (rows.empty())
        return TListUpdate::None;
    std::vector<std::string> copies;
    if (!CopyMapsToImageDirs(rows, copies, host))
        return TListUpdate::None;
    rows.clear();
    for (const auto& path : copies)
        ReloadRow(AddMapItem(rows, path, false));
    WriteLoadSummary(rows, dirsInUse, host);
    return TListUpdate::ListReplaced;
}

void CopyToImagesAndStay(const TMapRows& rows, ICommandHost& host) {
    if (rows.empty())
        return;
    std::vector<std::string> copies;
    CopyMapsToImageDirs(rows, copies, host);
}

std::optional<TImageCopyPairs> PrepareImageCopy(const TMapRows& rows, ICommandHost& host) {
    for (const auto& row : rows) {
        if (!row->Checked)
            continue;
        if (!row->Data.Correct) {
            host.Log("Some of marked maps are not correct. Stopped.");
            return std::nullopt;
        }
        if (SameTextAscii(mapfiles::GetImageDir(row->Texts, row->Data), row->Texts[mapfiles::colMapPath])) {
            host.Log("Some of marked maps have already map and image files in the same directory. Stopped.");
            return std::nullopt;
        }
    }
    TImageCopyPairs pairs;
    int existing = 0;
    for (const auto& row : rows) {
        if (!row->Checked)
            continue;
        const std::string& name = row->Texts[mapfiles::colImageName];
        std::string source = platform::JoinPath(mapfiles::GetImageDir(row->Texts, row->Data), name);
        std::string target = platform::JoinPath(row->Texts[mapfiles::colMapPath], name);
        existing += platform::PathExists(target) ? 1 : 0;
        host.Log(source + " -> " + target);
        pairs.Sources.push_back(std::move(source));
        pairs.Targets.push_back(std::move(target));
    }
    if (tolva::HasDuplicates(pairs.Targets)) {
        host.Log("Output files list has duplicates. Stopped.");
        return std::nullopt;
    }
    if (tolva::HasDuplicates(pairs.Sources)) {
        host.Log("Input files list has duplicates. Stopped.");
        return std::nullopt;
    }
    if (existing > 0 && !host.AskYesNo(std::to_string(existing) + " file(s) will be rewriten. Continue?"))
        return std::nullopt;
    return pairs;
}

void CopyImages(const TMapRows& rows, ICommandHost& host, const TImageCopyPath& path) {
    if (rows.empty())
        return;
    if (auto pairs = PrepareImageCopy(rows, host))
        path(std::move(*pairs));
}

bool CopyImagesByShell(TMapRows& rows, const TImageCopyPairs& pairs, ICommandHost& host,
                       IShellCopyFollower* follower) {
    host.Log("Copying " + std::to_string(pairs.Targets.size()) + " files...");
    std::string error;
    if (!ShellCopyFiles(pairs.Sources, pairs.Targets, follower, error)) {
        if (!error.empty())
            host.Log(error);
        host.Log("Task was not finished. Map files was not changed.");
        return false;
    }
    for (auto& row : rows) {
        if (!row->Checked)
            continue;
        RemoveImagePath(*row);
        ReloadRow(*row);
    }
    host.Log(std::to_string(pairs.Sources.size()) + " files copied.");
    return true;
}

} // namespace velmora
