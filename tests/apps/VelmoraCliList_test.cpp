#include "RunProgram.h"
#include "mapfiles/MapText.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

namespace fs = std::filesystem;
using testsupport::MapText;
using testsupport::RunProgram;
using testsupport::TempDir;

namespace {

const std::string Header = "map path\tmap file\tmap name\timage name\timage path\t"
                           "image found in \"image path\"\timage is near the map file\tdatum\tprojection\t"
                           "include in moving map\tscale\tMMPNUM\tIWH\tdefault borders";

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> f;
    size_t start = 0;
    for (;;) {
        size_t tab = line.find('\t', start);
        f.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos)
            return f;
        start = tab + 1;
    }
}

/// The rows of a listing by map path + "/" + map file, after checking the header and the columns.
std::map<std::string, std::vector<std::string>> Rows(const testsupport::ProgramResult& r) {
    std::map<std::string, std::vector<std::string>> rows;
    auto lines = r.OutLines();
    EXPECT_FALSE(lines.empty());
    if (lines.empty())
        return rows;
    EXPECT_EQ(lines[0], Header);
    for (size_t i = 1; i < lines.size(); ++i) {
        auto f = Fields(lines[i]);
        EXPECT_EQ(f.size(), 14u) << lines[i];
        if (f.size() == 14u)
            rows[f[0] + "/" + f[1]] = f;
    }
    return rows;
}

std::set<std::string> Keys(const std::map<std::string, std::vector<std::string>>& rows) {
    std::set<std::string> k;
    for (auto& [key, _] : rows)
        k.insert(key);
    return k;
}

} // namespace

TEST(VelmoraCliList, SingleFolderAndTreeFindDifferentFiles) {
    TempDir tmp;
    const std::string d = tmp.str();
    tmp.write("top/a.jpg", "img");
    tmp.write("top/a.map", MapText().Bytes());
    tmp.write("top/B.MAP", MapText().Bytes());
    tmp.write("top/notes.txt", "x");
    tmp.write("top/sub/c.map", MapText("C:\\maps\\c.jpg").Bytes("\n"));
    tmp.write("top/x.map/d.map", MapText().Bytes());

    struct Case {
        std::vector<std::string> args;
        std::set<std::string> rows;
    } cases[] = {
        {{"list", d + "/top"}, {d + "/top/a.map", d + "/top/B.MAP"}},
        {{"list", d + "/top/"}, {d + "/top/a.map", d + "/top/B.MAP"}},
        {{"list", "--recursive", d + "/top"},
         {d + "/top/a.map", d + "/top/sub/c.map", d + "/top/x.map/d.map"}},
        {{"list", d + "/top/sub", d + "/top", "--recursive"},
         {d + "/top/a.map", d + "/top/sub/c.map", d + "/top/x.map/d.map"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        auto r = RunProgram("velmora-cli", c.args);
        EXPECT_EQ(r.ExitCode, 0) << r.Err;
        EXPECT_EQ(r.Err, "");
        EXPECT_EQ(Keys(Rows(r)), c.rows);
    }

    auto rows = Rows(RunProgram("velmora-cli", {"list", "--recursive", d + "/top"}));
    EXPECT_EQ(rows[d + "/top/a.map"][6], "yes");
    EXPECT_EQ(rows[d + "/top/sub/c.map"][4], "C:\\maps");
    EXPECT_EQ(rows[d + "/top/sub/c.map"][6], "no");
    EXPECT_EQ(rows[d + "/top/sub/c.map"][12], "8000x6000");
}

TEST(VelmoraCliList, FailuresGoToStandardErrorAndTheRestIsListed) {
    TempDir tmp;
    const std::string d = tmp.str();
    tmp.write("m/good.map", MapText().Bytes());
    tmp.write("m/short.map", "OziExplorer Map Data File Version 2.2\r\nname\r\n");
    tmp.write("m/noiwh.map", MapText().Set("IWH", "").Bytes());

    auto r = RunProgram("velmora-cli", {"list", d + "/m", d + "/missing"});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(Keys(Rows(r)), std::set<std::string>{d + "/m/good.map"});
    for (const std::string& path : {d + "/m/short.map", d + "/m/noiwh.map", d + "/missing"})
        EXPECT_NE(r.Err.find(path + ": "), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find(d + "/missing: Directory does not exist"), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find("IWH"), std::string::npos) << r.Err;
}

TEST(VelmoraCliList, TextsAreTheFileBytes) {
    TempDir tmp;
    const std::string name = "\xcf\xf0\xe8\xec\xe5\xf0 \xea\xe0\xf0\xf2\xfb"; // CP1251, not UTF-8
    tmp.write("m/\xea\xe0\xf0\xf2\xe0.map", MapText().Line(2, name).Bytes());
    auto r = RunProgram("velmora-cli", {"list", tmp.file("m")});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    auto lines = r.OutLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[1].starts_with(tmp.file("m") + "\t\xea\xe0\xf0\xf2\xe0.map\t" + name + "\t"))
        << lines[1];
}

TEST(VelmoraCliList, CommandLineMistakesAndHelp) {
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* outPart; // empty: nothing on standard output
        const char* errPart;
    } cases[] = {
        {{}, 2, "", "Usage"},
        {{"frobnicate"}, 2, "", "unknown command"},
        {{"list"}, 2, "", "no DIR"},
        {{"list", "--deep", "."}, 2, "", "unknown option"},
        {{"--help"}, 0, "list [--recursive] DIR...", ""},
        {{"list", "--help"}, 0, "--recursive", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "no arguments" : c.args.back());
        auto r = RunProgram("velmora-cli", c.args);
        EXPECT_EQ(r.ExitCode, c.code);
        if (*c.outPart)
            EXPECT_NE(r.Out.find(c.outPart), std::string::npos) << r.Out;
        else
            EXPECT_EQ(r.Out, "");
        EXPECT_NE(r.Err.find(c.errPart), std::string::npos) << r.Err;
    }
}

TEST(VelmoraCliList, SampleCollection) {
    TempDir tmp;
    std::string root = tmp.copyIn(VELMORA_SAMPLES_DIR "/maps", "maps");
    auto r = RunProgram("velmora-cli", {"list", "--recursive", root});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    auto rows = Rows(r);

    // map -> image found at its path, image near the map, datum, default borders: a sheet whose image line
    // names a Windows folder, a plain one, one whose image is missing, one in a datum nobody knows.
    const std::map<std::string, std::vector<std::string>> expected = {
        {"alps/ch-13.map", {"no", "yes", "CH-1903", "no"}},
        {"denmark/dk-a1.map", {"", "yes", "WGS 84", "yes"}},
        {"denmark/zealand/zealand-22.map", {"", "no", "WGS 84", "yes"}},
        {"britain/old/su-1850.map", {"", "yes", "Ordnance Survey 1850", "yes"}},
    };
    ASSERT_EQ(rows.size(), 46u);
    for (const auto& [rel, facts] : expected) {
        SCOPED_TRACE(rel);
        auto it = rows.find(root + "/" + rel);
        ASSERT_NE(it, rows.end());
        EXPECT_EQ((std::vector<std::string>{it->second[5], it->second[6], it->second[7], it->second[13]}),
                  facts);
    }
}
