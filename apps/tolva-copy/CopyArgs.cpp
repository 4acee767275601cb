/*
 * Turns the command line of the copy program into CopyArgs, and these into the pairs of a
 * CopyPlan. ParseArgs checks the option values and leaves either PairsFile or Sources with DestDir
 * filled; the caller then uses ReadPairsFile or ExpandSources to match. Sources and Dests of the
 * plan are parallel lists, entry i of one belonging to entry i of the other, so both must grow
 * together.
 */
#include "CopyArgs.h"

#include "engine/settings/EngineSettings.h"
#include "platform/Files.h"

namespace tolvacopy {

velmora::args::TProgram CopyProgram() {
    return [] {
        velmora::args::TProgram p;
        p.Name = "tolva-copy";
        p.Usage = "tolva-copy [options] SOURCE... DESTDIR\n       tolva-copy [options] --pairs FILE";
        // The lines of About and Epilogue are broken by hand because HelpText prints them as they
        // stand; it wraps the help of the options alone.
        p.About =
            "Copies files with the Tolva copy engine. A SOURCE file is copied into DESTDIR under its own\n"
            "name; a SOURCE folder is copied with its whole tree into DESTDIR under the folder's own name,\n"
            "as cp -r does (links to files are copied as files; links to folders, devices and sockets are\n"
            "skipped and named). DESTDIR is created when missing. Existing destination files are replaced;\n"
            "a destination that is a link is replaced by the copy (the link, never the file it points to).\n"
            "A destination that is a folder, a device, a FIFO or a socket is refused (\"Not a regular\n"
            "file\"), and so is a DESTDIR inside a SOURCE folder; nothing is copied then.\n"
            "\n"
            "The engine's settings come from tolva.ini, as for the main program. The pairs are validated,\n"
            "split into tasks by source and destination drive (files below ctDontLessThan form a task of\n"
            "their own), each task is planned, and the tasks run one after another.";
        // ParseArgs asks for these options by the same long names. A name changed here but not
        // there is still accepted on the command line, yet has no effect, as Has just answers
        // false.
        p.Options = {
            {"--pairs", "", "FILE",
             "copy the pairs listed in FILE: one source path, a tab and one destination path per line"},
            {"--mode", "", "MODE",
             "use this copier for every task instead of the planned one: small (system copy, "
             "then flush), single (one thread, one buffer), m (reader and writer over a ring of "
             "blocks), m2 (the same, files packed)"},
            {"--planner", "", "PLANNER",
             "plan every task this way instead of as tolva.ini's ctPlanner says: auto (files packed into "
             "blocks, reading and writing overlapped unless the disk spins, direct I/O or the page cache "
             "by file size) or classic (the engine's former plan)"},
            {"--no-preserve", "", "LIST",
             "do not keep these of the sources' attributes, a comma-separated list of mode (permission "
             "bits and ACL), ownership, timestamps, xattr (extended attributes), links (hard links among "
             "the copied files), sparse (holes), or all. By default a copy keeps what tolva.ini's "
             "ctPreserve names, and that is all of them when it names nothing, as cp -a keeps them"},
            {"--verbose", "-v", "", "print the planning report of every task"},
            {"--verify", "", "",
             "read every finished copy back past the system cache and compare it with its source (xxHash); "
             "a copy that differs fails its task"},
        };
        p.Epilogue =
            "A progress line is shown when standard error is a terminal. Ctrl+C cancels the running task\n"
            "cleanly: finished files stay, the file being written is removed.\n"
            "SIGTERM and SIGHUP cancel the same way. Every file is written under a temporary name in its\n"
            "destination folder and renamed over the destination once complete, so that an existing\n"
            "destination stays as it was until its copy is whole; leftovers of a killed run are removed\n"
            "the next time a copy writes into that folder. A cancel that comes once every file has been\n"
            "written (during the final flush) changes nothing: the copy is reported complete.\n"
            "\n"
            "Attributes: as root a copy keeps its source's owner and group; setuid and setgid stay only\n"
            "where the owner (or the group) is kept. An attribute the destination's file system cannot\n"
            "take (extended attributes, an owner, a hard link) is a warning naming the file, not a\n"
            "failure; a hard link that cannot be made is copied instead. ctPreserve in section [ct] of\n"
            "tolva.ini lists what is kept (for example \"mode,timestamps\"; \"all\" or \"none\").\n"
            "\n"
            "Exit status: 0 all copied, 1 a task failed or could not be planned, a destination was\n"
            "refused or a folder of a tree could not be read (named; the rest is copied), 2 bad arguments\n"
            "or pairs, 130 canceled (at any moment, also while the list is read, validated and planned).\n";
        return p;
    }();
}

std::optional<int> ParseArgs(const std::vector<std::string>& args, CopyArgs& out) {
    const velmora::args::TProgram program = CopyProgram();
    velmora::args::TArgs given;
    // ParseProgramArgs and ReportUsageError are found through the velmora::args types of their
    // arguments, so they need no prefix here.
    if (auto exit = ParseProgramArgs(program, args, given))
        return exit;
    out.Verbose = given.Has("--verbose");
    out.Verify = given.Has("--verify");
    // An empty name, as from "--pairs=", counts below as no --pairs at all, and SOURCE and DESTDIR
    // are then required.
    out.PairsFile = given.Value("--pairs");
    // Asks Has rather than testing the text for emptiness, so that "--mode=" is refused as an
    // unknown mode instead of being ignored.
    if (given.Has("--mode")) {
        const std::string v = given.Value("--mode");
        if (v == "small") {
            out.Mode = ForcedMode::Small;
        } else if (v == "single") {
            out.Mode = ForcedMode::Single;
        } else if (v == "m") {
            out.Mode = ForcedMode::M;
        } else if (v == "m2") {
            out.Mode = ForcedMode::M2;
        } else {
            return ReportUsageError(program, "unknown mode '" + v + "' (small, single, m or m2)");
        }
    }
    if (given.Has("--planner")) {
        const std::string v = given.Value("--planner");
        out.Planner = tolva::PlannerFromText(v);
        // Tests whether there is a value, not whether it is zero: a planner whose number is 0
        // would pass.
        if (!out.Planner)
            return ReportUsageError(program, "unknown planner '" + v + "' (auto or classic)");
    }
    if (given.Has("--no-preserve")) {
        // Value gives the last use, so lists do not add up: "--no-preserve mode --no-preserve
        // links" drops links alone.
        const std::string v = given.Value("--no-preserve");
        out.NoPreserve = tolva::PreserveFromText(v);
        if (!out.NoPreserve)
            return ReportUsageError(program,
                                    "unknown attribute in --no-preserve '" + v +
                                        "' (mode, ownership, timestamps, xattr, links, sparse or all)");
    }
    std::vector<std::string> positional = given.Positional;
    if (!out.PairsFile.empty()) {
        if (!positional.empty())
            return ReportUsageError(program, "--pairs takes no SOURCE or DESTDIR");
        return std::nullopt;
    }
    if (positional.size() < 2)
        return ReportUsageError(program, "missing SOURCE or DESTDIR");
    // At least two arguments are left here. "a b out" gives DestDir "out" and Sources "a" and "b".
    out.DestDir = positional.back();
    positional.pop_back();
    out.Sources = std::move(positional);
    return std::nullopt;
}

namespace {

// "dir/" names the folder itself, as for cp: AbsolutePath drops the separator.
std::string Absolute(const std::string& path) {
    return platform::AbsolutePath(path.empty() ? std::string(".") : path);
}

// One folder of a tree and what lies below it, depth first. Links to folders are not followed.
bool AddFolder(const std::string& folder, const std::string& destFolder, CopyPlan& plan,
               const std::function<bool()>& cancelled) {
    std::vector<platform::DirEntry> entries;
    // An unreadable folder returns true so that the walk goes on with its siblings; false is kept
    // for a cancel. The folder itself is already in plan.Folders and is still made at the
    // destination.
    if (const auto listed = platform::ListDirectory(folder, entries); !listed) {
        plan.Unreadable.push_back(folder + ": " + listed.error().Text);
        return true;
    }
    for (const platform::DirEntry& entry : entries) {
        // Asked before each entry, so that a cancel takes effect inside a large folder too. The
        // false return then ends every level of the recursion. An empty function is not called, as
        // that would throw.
        if (cancelled && cancelled()) {
            plan.Cancelled = true;
            return false;
        }
        const std::string path = platform::JoinPath(folder, entry.Name);
        const std::string dest = platform::JoinPath(destFolder, entry.Name);
        // A link to a folder is not entered: one that points to a folder above it would make the
        // recursion endless. It falls through to Skipped.
        if (entry.IsDir && !entry.IsLink) {
            // Added before the descent, so that a parent stands ahead of its subfolders in
            // plan.Folders and an empty folder is listed as well.
            plan.Folders.push_back(dest);
            if (!AddFolder(path, dest, plan, cancelled))
                return false;
        } else if (!entry.IsDir && platform::IsRegularFile(path)) {
            plan.Sources.push_back(path);
            plan.Dests.push_back(dest);
        } else {
            plan.Skipped.push_back(path);
        }
    }
    return true;
}

// Records the top folder, which AddFolder does not do for the folder it is given, and the pair of
// roots for validation. The result of AddFolder can be dropped because plan.Cancelled says the
// same.
void AddTree(const std::string& root, const std::string& destRoot, CopyPlan& plan,
             const std::function<bool()>& cancelled) {
    plan.Folders.push_back(destRoot);
    plan.Trees.emplace_back(root, destRoot);
    AddFolder(root, destRoot, plan, cancelled);
}

} // namespace

// With DESTDIR "/b", the file "/a/x.txt" is paired with "/b/x.txt", and the folder "/a/photos"
// becomes the tree "/b/photos", so that "/a/photos/1/y.jpg" goes to "/b/photos/1/y.jpg". After a
// cancel the plan holds what was found until then, so Cancelled must be checked before the pairs
// are used.
CopyPlan ExpandSources(const std::vector<std::string>& sources, const std::string& destDir,
                       const std::function<bool()>& cancelled) {
    CopyPlan plan;
    const std::string dest = Absolute(destDir);
    for (const std::string& s : sources) {
        const std::string source = Absolute(s);
        const std::string target = platform::JoinPath(dest, platform::PathName(source));
        if (platform::IsDirectory(source)) {
            AddTree(source, target, plan, cancelled);
            if (plan.Cancelled)
                return plan;
        } else {
            // Missing sources go on to validation, which names them.
            plan.Sources.push_back(source);
            plan.Dests.push_back(target);
        }
    }
    return plan;
}

// Adds to Sources and Dests alone; Folders and Trees stay as they were. On false the plan may
// already hold the pairs of earlier lines and should not be used.
bool ReadPairsFile(const std::string& path, CopyPlan& plan, std::string& error) {
    std::string bytes;
    const auto r = platform::ReadWholeFile(path, bytes);
    if (!r.ok()) {
        error = path + ": " + r.error().Text;
        return false;
    }
    size_t start = 0;
    int lineNo = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        // The last line may lack its newline; start then passes the end of the text and the loop
        // stops.
        if (end == std::string::npos)
            end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        start = end + 1;
        // Counted before blank lines are skipped, so that the number in an error is the line's
        // place in the file.
        ++lineNo;
        // A file with CR LF line ends would otherwise put the carriage return into the
        // destination's name.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos)
            continue;
        const size_t tab = line.find('\t');
        // The first tab splits the line. Without one, or with nothing before or after it, a path
        // is missing. In "a.txt<tab>b.txt" tab is 5, which gives characters 0 to 4 as the source
        // and those from 6 on as the destination. A further tab stays in the destination, and
        // blanks beside the tab are kept as part of the names.
        if (tab == std::string::npos || tab == 0 || tab + 1 == line.size()) {
            error = path + ":" + std::to_string(lineNo) + ": expected SOURCE<tab>DESTINATION";
            return false;
        }
        plan.Sources.push_back(Absolute(line.substr(0, tab)));
        plan.Dests.push_back(Absolute(line.substr(tab + 1)));
    }
    return true;
}

} // namespace tolvacopy
