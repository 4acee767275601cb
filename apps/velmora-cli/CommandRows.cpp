#include "CommandRows.h"

#include "CliCommand.h"
#include "mapfiles/MapScan.h"
#include "operations/PlacingSettings.h"
#include "operations/RowReload.h"
#include "platform/AppPaths.h"
#include "platform/Files.h"
#include "platform/FolderHandle.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <set>

namespace velmora::cli {
namespace {

void ReportFailure(bool& anyFailed, const std::string& path, const std::string& reason) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", path.c_str(), reason.c_str());
    anyFailed = true;
}

// A map that cannot be read gets no row: an edit must not save lines that were never read, and a check
// cannot judge texts the file did not give. A map met a second time under another spelling (two names of
// one folder, a hard link) gets no second row: it is processed once.
std::unique_ptr<TMapRow> ReadMap(bool& anyFailed, std::set<platform::TFileId>& seen,
                                 const std::string& path) {
    auto row = std::make_unique<TMapRow>();
    row->Data.MapFileName = path;
    if (const auto read = ReloadRowWithLines(*row); !read) {
        ReportFailure(anyFailed, path, read.error().Text);
        return nullptr;
    }
    const platform::TFileStamp& stamp = row->Data.Stamp;
    if (stamp.Valid() && !seen.insert(platform::TFileId{stamp.Device, stamp.Inode}).second)
        return nullptr;
    row->Checked = true;
    return row;
}

// The folders given, each folder once: two spellings of one folder are known by its identity.
std::vector<std::string> OncePerFolder(const std::vector<std::string>& dirs) {
    std::vector<std::string> once;
    std::set<platform::TFileId> seen;
    for (const auto& dir : dirs) {
        const platform::Result<platform::TFolder> folder = platform::TFolder::Open(dir);
        if (folder && !seen.insert(folder.value().Id()).second)
            continue;
        if (!folder && std::find(once.begin(), once.end(), dir) != once.end())
            continue;
        once.push_back(dir);
    }
    return once;
}

} // namespace

bool TRowCommandArgs::Has(const std::string& option) const {
    return std::find(Options.begin(), Options.end(), option) != Options.end();
}

int MaxFitPixels() {
    return ReadMaxFitPixels(platform::SettingsFilePath("vlm.ini"));
}

std::string JournalCommand(const std::string& command, const std::vector<std::string>& args) {
    std::string text = "velmora-cli " + command;
    for (const auto& a : args)
        text += " " + a;
    return text;
}

bool ParseRowCommandArgs(const std::string& command, const std::vector<std::string>& args,
                         const std::vector<std::string>& allowedOptions, TRowCommandArgs& out,
                         const std::vector<args::TOptionSpec>& valueOptions) {
    const std::string seeHelp = " (see velmora-cli " + command + " --help)";
    std::vector<args::TOptionSpec> specs = valueOptions;
    specs.push_back({"--wait", "", "SECONDS", ""});
    for (const auto& o : allowedOptions)
        specs.push_back({o, "", "", ""});
    std::string error;
    if (!args::ParseOptions(specs, args, out.Given, error)) {
        ReportError(command + ": " + error + seeHelp);
        return false;
    }
    for (const auto& [option, value] : out.Given.Given)
        if (value.empty() && !out.Has(option))
            out.Options.push_back(option);
    for (const auto& a : out.Given.Positional) {
        if (out.Kind.empty()) {
            out.Kind = a;
        } else {
            out.Dirs.push_back(platform::AbsolutePath(a));
        }
    }
    if (out.Kind.empty() || out.Dirs.empty()) {
        ReportError(command + ": " + (out.Kind.empty() ? "no KIND" : "no DIR") + " given" + seeHelp);
        return false;
    }
    if (out.Given.Has("--wait")) {
        int64_t seconds = -1;
        const std::string& text = out.Given.Value("--wait");
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
        if (out.Given.Count("--wait") > 1 || error != std::errc() || end != text.data() + text.size() ||
            seconds < 0) {
            ReportError(command + ": --wait needs a number of seconds, 0 or more" + seeHelp);
            return false;
        }
        out.WaitSeconds = seconds;
    }
    out.AllDirs = out.Dirs;
    out.Dirs = OncePerFolder(out.Dirs);
    return true;
}

void ForEachMapFile(
    const std::vector<std::string>& dirs, bool recursive,
    const std::function<void(const std::string& file)>& onFile,
    const std::function<void(const std::string& path, const std::string& reason)>& onFailure) {
    for (const auto& given : dirs) {
        // "maps/" names the folder maps: its files are "maps/a.map", not "maps//a.map".
        const std::string dir = platform::WithoutTrailingSeparators(given);
        if (!platform::IsDirectory(dir)) {
            onFailure(dir, "Directory does not exist");
            continue;
        }
        mapfiles::ForEachMapFile(dir, recursive, onFile, [&](const std::string& d, const platform::Error& e) {
            onFailure(d, "cannot be listed: " + e.Text);
        });
    }
}

bool ForEachMarkedRow(const std::vector<std::string>& dirs, bool recursive,
                      const std::function<void(TMapRow& row)>& onRow) {
    bool anyFailed = false;
    std::set<platform::TFileId> seen;
    ForEachMapFile(
        dirs, recursive,
        [&](const std::string& file) {
            if (auto row = ReadMap(anyFailed, seen, file))
                onRow(*row);
        },
        [&](const std::string& path, const std::string& reason) { ReportFailure(anyFailed, path, reason); });
    return anyFailed;
}

TLoadedRows LoadMarkedRows(const std::vector<std::string>& dirs, bool recursive) {
    TLoadedRows loaded;
    loaded.AnyFailed = ForEachMarkedRow(dirs, recursive, [&](TMapRow& row) {
        // The rows are kept: their lines are read again by the command that needs them.
        DropRowLines(row);
        loaded.Rows.push_back(std::make_unique<TMapRow>(std::move(row)));
    });
    return loaded;
}

} // namespace velmora::cli
