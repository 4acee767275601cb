#include "mapfiles/MapScan.h"

#include "platform/Names.h"

namespace mapfiles {

bool HasMapExtension(std::string_view name) {
    if (name.size() < 4)
        return false;
    return platform::AsciiEqual(name.substr(name.size() - 4), ".map");
}

platform::Result<void> ListMapFiles(const std::string& dir, std::vector<std::string>& files) {
    files.clear();
    std::vector<platform::DirEntry> entries;
    platform::Result<void> r = platform::ListDirectory(dir, entries);
    if (!r.ok())
        return r;
    for (const auto& e : entries)
        if (!e.IsDir && HasMapExtension(e.Name))
            files.push_back(platform::JoinPath(dir, e.Name));
    return r;
}

void TTreeWalker::SetTargetPath(const std::string& path) {
    targetPath_ = path;
    if (targetPath_.empty() || targetPath_.back() != platform::PathSeparator)
        targetPath_ += platform::PathSeparator;
}

void TTreeWalker::Walk() {
    Enter(targetPath_, 0);
}

void TTreeWalker::Enter(const std::string& dir, int depth) {
    if (depth > MaxDepth)
        return;
    if (OnNewDir)
        OnNewDir(dir);
    std::vector<platform::DirEntry> entries;
    platform::Result<void> r = platform::ListDirectory(dir, entries);
    if (!r.ok()) {
        if (OnDirError)
            OnDirError(dir, r.error());
        return;
    }
    for (const auto& e : entries) {
        if (e.IsDir) {
            if (!e.IsLink)
                Enter(dir + e.Name + platform::PathSeparator, depth + 1);
            continue;
        }
        if (OnNewFile) {
            size_t dot = e.Name.rfind('.');
            std::string_view ext =
                dot == std::string::npos ? std::string_view() : std::string_view(e.Name).substr(dot);
            if (ext == Extension)
                OnNewFile(dir + e.Name);
        }
    }
}

void ForEachMapFile(const std::string& dir, bool recursive, const PNewFile& onFile,
                    const PDirError& onDirError) {
    if (recursive) {
        TTreeWalker walker;
        walker.Extension = ".map";
        walker.SetTargetPath(dir);
        walker.OnNewFile = onFile;
        walker.OnDirError = onDirError;
        walker.Walk();
        return;
    }
    std::vector<std::string> files;
    if (auto listed = ListMapFiles(dir, files); !listed && onDirError)
        onDirError(dir, listed.error());
    for (const auto& f : files)
        onFile(f);
}

} // namespace mapfiles
