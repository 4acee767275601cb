// velmora-cli list [--recursive] DIR...

#include "CliCommand.h"
#include "CommandRows.h"
#include "ProgramArgs.h"
#include "mapfiles/MapItem.h"
#include "platform/Files.h"

#include <cstdio>

namespace velmora::cli {
namespace {

// Appends a text with its control characters escaped as "ls -b" does, so that a name holding a line
// break or a tab cannot split a row or a column. Other bytes, the backslashes of Windows image paths
// included, are written as they are.
void AppendEscaped(std::string& out, const std::string& text) {
    static const char* const Octal = "01234567";
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 32 && u != 127) {
            out += c;
            continue;
        }
        out += '\\';
        switch (c) {
        case '\n':
            out += 'n';
            break;
        case '\t':
            out += 't';
            break;
        case '\r':
            out += 'r';
            break;
        default:
            out += Octal[(u >> 6) & 7];
            out += Octal[(u >> 3) & 7];
            out += Octal[u & 7];
            break;
        }
    }
}

class Lister {
public:
    Lister() {
        // Large listings go out in big writes.
        std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
    }

    void Header() {
        for (int i = 0; i < mapfiles::ColumnCount; ++i) {
            line_ += mapfiles::ColumnCaptions[static_cast<size_t>(i)];
            line_ += i + 1 < mapfiles::ColumnCount ? '\t' : '\n';
        }
        Flush();
    }

    void Map(const std::string& path) {
        item_.MapFileName = path;
        if (const auto loaded = mapfiles::LoadMapItem(item_, texts_); !loaded) {
            std::fflush(stdout);
            std::fprintf(stderr, "%s: %s\n", loaded.error().Path.c_str(), loaded.error().Text.c_str());
            failed_ = true;
            return;
        }
        for (int i = 0; i < mapfiles::ColumnCount; ++i) {
            AppendEscaped(line_, texts_[static_cast<size_t>(i)]);
            line_ += i + 1 < mapfiles::ColumnCount ? '\t' : '\n';
        }
        Flush();
    }

    void Failed(const std::string& path, const std::string& reason) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s: %s\n", path.c_str(), reason.c_str());
        failed_ = true;
    }

    bool AnyFailed() const { return failed_; }

private:
    void Flush() {
        std::fwrite(line_.data(), 1, line_.size(), stdout);
        line_.clear();
    }

    // One row object for all files: its buffers are reused, not reallocated per file.
    mapfiles::TItemData item_;
    mapfiles::TMapTexts texts_;
    std::string line_;
    bool failed_ = false;
};

std::string WithoutTrailingSeparators(std::string dir) {
    while (dir.size() > 1 && dir.back() == platform::PathSeparator)
        dir.pop_back();
    return dir;
}

} // namespace

int RunList(const std::vector<std::string>& args) {
    args::TArgs given;
    std::string error;
    if (!args::ParseOptions({{"--recursive", "", "", ""}}, args, given, error)) {
        ReportError("list: " + error + " (see velmora-cli list --help)");
        return ExitUsage;
    }
    const bool recursive = given.Has("--recursive");
    std::vector<std::string> dirs;
    for (const auto& a : given.Positional)
        dirs.push_back(WithoutTrailingSeparators(a));
    if (dirs.empty()) {
        ReportError("list: no DIR given (see velmora-cli list --help)");
        return ExitUsage;
    }

    Lister lister;
    lister.Header();
    ForEachMapFile(
        dirs, recursive, [&](const std::string& file) { lister.Map(file); },
        [&](const std::string& path, const std::string& reason) { lister.Failed(path, reason); });
    return lister.AnyFailed() ? ExitFailed : ExitOk;
}

} // namespace velmora::cli
