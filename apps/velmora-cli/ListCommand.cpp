// velmora-cli list [--recursive] [--no-catalogue] DIR...

#include "CliCommand.h"
#include "CommandRows.h"
#include "ProgramArgs.h"
#include "RowText.h"
#include "mapfiles/MapItem.h"
#include "operations/CatalogueStream.h"
#include "platform/Files.h"

#include <cstdio>

namespace velmora::cli {
namespace {

class Lister {
public:
    /// Reads through the catalogue at cataloguePath; an empty one reads every file.
    explicit Lister(const std::string& cataloguePath)
        : cataloguePath_(cataloguePath), catalogue_(cataloguePath) {
        // Large listings go out in big writes.
        std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
    }

    void Header() {
        AppendHeaderLine(line_);
        Flush();
    }

    void Map(const std::string& path) {
        if (!cataloguePath_.empty()) {
            catalogue_.Read(path, row_);
            if (!row_.LoadError.empty()) {
                Failed(path, row_.LoadError);
                return;
            }
            AppendRowLine(line_, row_.Texts);
            Flush();
            return;
        }
        item_.MapFileName = path;
        if (const auto loaded = mapfiles::LoadMapItem(item_, texts_); !loaded) {
            std::fflush(stdout);
            std::fprintf(stderr, "%s: %s\n", loaded.error().Path.c_str(), loaded.error().Text.c_str());
            failed_ = true;
            return;
        }
        AppendRowLine(line_, texts_);
        Flush();
    }

    void Failed(const std::string& path, const std::string& reason) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s: %s\n", path.c_str(), reason.c_str());
        failed_ = true;
    }

    bool AnyFailed() const { return failed_; }

    /// Finishes the catalogue; what befell it goes to standard error, as the window's log has it.
    void Finish() {
        std::fflush(stdout);
        for (const std::string& note : catalogue_.Finish())
            std::fprintf(stderr, "%s\n", note.c_str());
    }

private:
    void Flush() {
        std::fwrite(line_.data(), 1, line_.size(), stdout);
        line_.clear();
    }

    std::string cataloguePath_;
    TCatalogueStream catalogue_;
    TMapRow row_;
    // One row object for all files: its buffers are reused, not reallocated per file.
    mapfiles::TItemData item_;
    mapfiles::TMapTexts texts_;
    std::string line_;
    bool failed_ = false;
};

} // namespace

int RunList(const std::vector<std::string>& args) {
    args::TArgs given;
    std::string error;
    if (!args::ParseOptions({{"--recursive", "", "", ""}, {NoCatalogueOption, "", "", ""}}, args, given,
                            error)) {
        ReportError("list: " + error + " (see velmora-cli list --help)");
        return ExitUsage;
    }
    const bool recursive = given.Has("--recursive");
    const std::vector<std::string>& dirs = given.Positional;
    if (dirs.empty()) {
        ReportError("list: no DIR given (see velmora-cli list --help)");
        return ExitUsage;
    }

    Lister lister(given.Has(NoCatalogueOption) ? std::string() : MapCataloguePath());
    lister.Header();
    ForEachMapFile(
        dirs, recursive, [&](const std::string& file) { lister.Map(file); },
        [&](const std::string& path, const std::string& reason) { lister.Failed(path, reason); });
    lister.Finish();
    return lister.AnyFailed() ? ExitFailed : ExitOk;
}

} // namespace velmora::cli
