#include "CopyArgs.h"

#include <filesystem>
#include <system_error>

#include "platform/Files.h"

namespace fs = std::filesystem;

namespace tolvacopy {

bool ParseArgs(const std::vector<std::string>& args, CopyArgs& out, std::string& error) {
    std::vector<std::string> positional;
    bool optionsEnd = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (optionsEnd || a.empty() || a[0] != '-' || a == "-") {
            positional.push_back(a);
        } else if (a == "--") {
            optionsEnd = true;
        } else if (a == "-h" || a == "--help") {
            out.Help = true;
            return true;
        } else if (a == "-v" || a == "--verbose") {
            out.Verbose = true;
        } else if (a == "--verify") {
            out.Verify = true;
        } else if (a == "--mode" || a == "--pairs") {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            const std::string& v = args[++i];
            if (a == "--pairs") {
                out.PairsFile = v;
            } else if (v == "small") {
                out.Mode = ForcedMode::Small;
            } else if (v == "single") {
                out.Mode = ForcedMode::Single;
            } else if (v == "m") {
                out.Mode = ForcedMode::M;
            } else if (v == "m2") {
                out.Mode = ForcedMode::M2;
            } else {
                error = "unknown mode '" + v + "' (small, single, m or m2)";
                return false;
            }
        } else {
            error = "unknown option '" + a + "'";
            return false;
        }
    }
    if (!out.PairsFile.empty()) {
        if (!positional.empty()) {
            error = "--pairs takes no SOURCE or DESTDIR";
            return false;
        }
        return true;
    }
    if (positional.size() < 2) {
        error = "missing SOURCE or DESTDIR";
        return false;
    }
    out.DestDir = positional.back();
    positional.pop_back();
    out.Sources = std::move(positional);
    return true;
}

namespace {

std::string Absolute(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(path), ec).lexically_normal();
    std::string s = p.string();
    // "dir/" names the folder itself, as for cp.
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

void AddTree(const std::string& root, const std::string& destRoot, CopyPlan& plan) {
    plan.Folders.push_back(destRoot);
    std::error_code ec;
    fs::recursive_directory_iterator it(root, fs::directory_options::none, ec), end;
    if (ec) {
        plan.Skipped.push_back(root + ": " + ec.message());
        return;
    }
    for (; it != end; it.increment(ec)) {
        if (ec) {
            plan.Skipped.push_back(root + ": " + ec.message());
            break;
        }
        const fs::path& p = it->path();
        const std::string dest = platform::JoinPath(destRoot, p.lexically_relative(root).string());
        std::error_code sec;
        if (it->is_directory(sec) && !it->is_symlink(sec)) {
            plan.Folders.push_back(dest);
        } else if (it->is_regular_file(sec)) {
            plan.Sources.push_back(p.string());
            plan.Dests.push_back(dest);
        } else {
            plan.Skipped.push_back(p.string());
        }
    }
}

} // namespace

CopyPlan ExpandSources(const std::vector<std::string>& sources, const std::string& destDir) {
    CopyPlan plan;
    const std::string dest = Absolute(destDir);
    for (const std::string& s : sources) {
        const std::string source = Absolute(s);
        const std::string target = platform::JoinPath(dest, platform::PathName(source));
        if (platform::IsDirectory(source)) {
            AddTree(source, target, plan);
        } else {
            // Missing sources go on to validation, which names them.
            plan.Sources.push_back(source);
            plan.Dests.push_back(target);
        }
    }
    return plan;
}

bool ReadPairsFile(const std::string& path, CopyPlan& plan, std::string& error) {
    std::string bytes;
    const auto r = platform::ReadWholeFile(path, bytes);
    if (!r.Ok()) {
        error = path + ": " + r.Text;
        return false;
    }
    size_t start = 0;
    int lineNo = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        start = end + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos)
            continue;
        const size_t tab = line.find('\t');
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
