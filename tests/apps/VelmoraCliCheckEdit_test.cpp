// velmora-cli check and edit, run as a script would run them on a small collection.

#include "RunProgram.h"
#include "operations/MapBytes.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace testsupport;

namespace {

const std::string Question = "Shure? Some maps can become incorrect!";

// a/1.map  "N56/E30"  image 1.jpg next to it (300 bytes)
// a/2.map  "Sheet"    image 2.jpg next to it (212 bytes)
// b/1.map  "Sheet"    image a/2.jpg by its full path
// b/sub/3.map "Deep"  image 3.jpg next to it (500 bytes); found only with --recursive
struct Collection {
    TempDir dir;
    Collection() {
        dir.write("a/1.jpg", std::string(300, 'a'));
        dir.write("a/2.jpg", std::string(212, 'b'));
        dir.write("b/sub/3.jpg", std::string(500, 'c'));
        WriteMap(dir, "a/1.map", "N56/E30", "1.jpg");
        WriteMap(dir, "a/2.map", "Sheet", "2.jpg", "mapsoft2/out1.map");
        WriteMap(dir, "b/1.map", "Sheet", dir.file("a/2.jpg"));
        WriteMap(dir, "b/sub/3.map", "Deep", "3.jpg");
    }
};

struct CheckCase {
    const char* name;
    std::vector<std::string> args; // "@" stands for the collection's folder
    std::vector<std::string> out;
    std::string errHas; // empty: nothing on standard error
    friend void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }
};

std::vector<std::string> Expand(std::vector<std::string> args, const TempDir& dir) {
    for (auto& a : args) {
        if (!a.empty() && a[0] == '@')
            a = dir.str() + a.substr(1);
    }
    return args;
}

class CliCheck : public testing::TestWithParam<CheckCase> {};

TEST_P(CliCheck, PrintsTheWindowsLogLines) {
    Collection c;
    const auto& p = GetParam();
    auto r = RunProgram("velmora-cli", Expand(p.args, c.dir));
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    std::vector<std::string> out = p.out;
    for (auto& line : out)
        for (auto at = line.find('@'); at != std::string::npos; at = line.find('@', at + c.dir.str().size()))
            line.replace(at, 1, c.dir.str());
    EXPECT_EQ(r.OutLines(), out);
    if (p.errHas.empty()) {
        EXPECT_EQ(r.Err, "");
    } else {
        EXPECT_NE(r.Err.find(p.errHas), std::string::npos) << r.Err;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, CliCheck,
    testing::Values(
        CheckCase{"UniqueAcrossFolders",
                  {"check", "unique", "@/a", "@/b"},
                  {"Check if map file names are unique", "@/b/1.map - same map file name as @/a/1.map", "No"},
                  ""},
        CheckCase{"UniqueInOneFolder",
                  {"check", "unique", "@/a"},
                  {"Check if map file names are unique", "Yes"},
                  ""},
        CheckCase{"NamesNamesTheFailingMap",
                  {"check", "names", "@/a", "@/b"},
                  {"Check if map names applicable for file names",
                   "@/a/1.map - the map name holds a character that file names cannot hold", "No"},
                  ""},
        CheckCase{"MapPaths",
                  {"check", "map-paths", "@/a", "@/b"},
                  {"Check if map path + map name are unique", "Yes"},
                  ""},
        CheckCase{"ImagePaths",
                  {"check", "image-paths", "@/a", "@/b"},
                  {"Check if image path + map name are unique",
                   "@/b/1.map - same image path + map name as @/a/2.map", "No"},
                  ""},
        CheckCase{"Size", {"check", "size", "@/a", "@/b"}, {"", "Map images take 724 B"}, ""},
        CheckCase{
            "SizeRecursive", {"check", "--recursive", "size", "@/b/"}, {"", "Map images take 712 B"}, ""},
        CheckCase{"NoMapFound", {"check", "unique", "@"}, {}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct UsageCase {
    const char* name;
    std::vector<std::string> args;
    std::string errHas;
    friend void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }
};

class CliUsage : public testing::TestWithParam<UsageCase> {};

TEST_P(CliUsage, WrongCommandLineChangesNothing) {
    Collection c;
    const std::string before = ReadBytes(c.dir.file("a/2.map"));
    auto r = RunProgram("velmora-cli", Expand(GetParam().args, c.dir));
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_EQ(r.Out, "");
    EXPECT_NE(r.Err.find(GetParam().errHas), std::string::npos) << r.Err;
    EXPECT_EQ(ReadBytes(c.dir.file("a/2.map")), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliUsage,
    testing::Values(UsageCase{"UnknownCheck", {"check", "sizes", "@/a"}, "unknown check 'sizes'"},
                    UsageCase{"UnknownEdit", {"edit", "remove-path", "@/a"}, "unknown edit 'remove-path'"},
                    UsageCase{"UnsafeWithAnotherEdit",
                              {"edit", "exclude-mm", "--unsafe", "--yes", "@/a"},
                              "--unsafe goes with remove-image-path only"},
                    UsageCase{
                        "YesIsNoCheckOption", {"check", "unique", "--yes", "@/a"}, "unknown option '--yes'"},
                    UsageCase{"NoFolder", {"edit", "exclude-mm"}, "no DIR given"}),
    [](const auto& info) { return std::string(info.param.name); });

std::string ImageLine(const std::string& mapFile) {
    return TextLines(ReadBytes(mapFile))[2];
}

// The lines from first to last sorted: the maps come in the order the file system gives them.
std::vector<std::string> Sorted(std::vector<std::string> lines, std::size_t first, std::size_t last) {
    if (first <= last && last <= lines.size())
        std::sort(lines.begin() + static_cast<std::ptrdiff_t>(first),
                  lines.begin() + static_cast<std::ptrdiff_t>(last));
    return lines;
}

// "<map> - <done>" for each of the maps, in sorted order.
std::vector<std::string> Named(const TempDir& dir, const std::vector<std::string>& maps,
                               const std::string& done) {
    std::vector<std::string> lines;
    lines.reserve(maps.size());
    for (const auto& m : maps)
        lines.push_back(dir.file(m) + " - " + done);
    std::sort(lines.begin(), lines.end());
    return lines;
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(CliEdit, UnsafeRemovalNeedsYes) {
    Collection c;
    const std::string before = ReadBytes(c.dir.file("b/1.map"));

    auto no = RunProgram("velmora-cli", {"edit", "remove-image-path", "--unsafe", c.dir.file("b")});
    EXPECT_EQ(no.ExitCode, 1) << "the edit asked for was not made";
    EXPECT_EQ(no.Out, "");
    EXPECT_NE(no.Err.find(Question), std::string::npos);
    EXPECT_EQ(ReadBytes(c.dir.file("b/1.map")), before);

    auto yes = RunProgram("velmora-cli", {"edit", "remove-image-path", "--unsafe", "--yes", c.dir.file("b")});
    EXPECT_EQ(yes.ExitCode, 0) << yes.Err;
    EXPECT_EQ(yes.CommandLines(),
              (std::vector<std::string>{c.dir.file("b/1.map") + " - saved", "Maps proceeded: 1"}));
    EXPECT_EQ(ReadBytes(c.dir.file("b/1.map")), CrLfText([&] {
                  auto lines = TextLines(before);
                  lines[2] = "2.jpg";
                  return lines;
              }()));
}

TEST(CliEdit, EachEditChangesTheFilesAndLogsAsTheWindow) {
    Collection c;
    const std::vector<std::string> dirs = {c.dir.file("a"), c.dir.file("b")};
    auto run = [&](std::vector<std::string> args) {
        args.insert(args.end(), dirs.begin(), dirs.end());
        return RunProgram("velmora-cli", args);
    };

    auto safe = run({"edit", "remove-image-path"});
    EXPECT_EQ(Sorted(safe.CommandLines(), 0, 2),
              Named(c.dir, {"a/1.map", "a/2.map"}, "saved") +
                  std::vector<std::string>{"Path to image removed: 2 maps"});
    EXPECT_EQ(ImageLine(c.dir.file("a/1.map")), "1.jpg");
    EXPECT_EQ(ImageLine(c.dir.file("b/1.map")), c.dir.file("a/2.jpg")) << "its image is in another folder";

    auto exclude = run({"edit", "exclude-mm"});
    EXPECT_EQ(Sorted(exclude.CommandLines(), 0, 3), Named(c.dir, {"a/1.map", "a/2.map", "b/1.map"}, "saved") +
                                                        std::vector<std::string>{"Maps proceeded: 3"});
    for (const char* map : {"a/1.map", "a/2.map", "b/1.map"}) {
        auto lines = TextLines(ReadBytes(c.dir.file(map)));
        EXPECT_NE(std::find(lines.begin(), lines.end(), "MM0,No"), lines.end()) << map;
    }

    auto borders = run({"edit", "default-borders", "--recursive"});
    EXPECT_EQ(borders.ExitCode, 0) << borders.Err;
    const std::vector<std::string> all = {"a/1.map", "a/2.map", "b/1.map", "b/sub/3.map"};
    const std::vector<std::string> bordersLog =
        Named(c.dir, all, "saved") +
        std::vector<std::string>{"Maps proceeded: 4",
                                 "MMPLL sections in your map files are now empty. "
                                 "Resave map files in OziExplorer to complete operation."};
#ifdef VELMORA_HAVE_GEO
    // With no map viewer the corners are computed at once, for every map the borders changed.
    EXPECT_EQ(Sorted(Sorted(borders.CommandLines(), 0, 4), 7, 11),
              bordersLog + std::vector<std::string>{"Computing map corners without OziExplorer..."} +
                  Named(c.dir, all, "corners computed, saved") +
                  std::vector<std::string>{"Maps proceeded: 4"});
#else
    EXPECT_EQ(Sorted(borders.OutLines(), 0, 4), bordersLog);
#endif
    auto out1 = TextLines(ReadBytes(c.dir.file("a/2.map"))); // out1.map: IWH 237 x 238
    auto mmpnum = std::find(out1.begin(), out1.end(), "MMPNUM,4");
    ASSERT_NE(mmpnum, out1.end());
    EXPECT_EQ(std::vector<std::string>(mmpnum + 1, mmpnum + 5),
              (std::vector<std::string>{"MMPXY,1,0,0", "MMPXY,2,237,0", "MMPXY,3,237,238", "MMPXY,4,0,238"}));
}

#ifdef VELMORA_HAVE_GEO
// edit resave: the corner lines computed, nothing else changed; a map that cannot be placed stays as it was,
// is named on standard error, and the exit code says so.
TEST(CliEdit, ResaveComputesTheCornersAndNamesTheMapsItCannotPlace) {
    TempDir dir;
    const std::string good = dir.write("m/out1.map", FixtureBytes("mapsoft2/out1.map"));
    const std::string bad = dir.write("m/bad-point.map", FixtureBytes("hand-made/bad-point.map"));
    auto r = RunProgram("velmora-cli", {"edit", "resave", dir.file("m")});
    EXPECT_EQ(r.ExitCode, 1);
    auto out = r.CommandLines();
    ASSERT_EQ(out.size(), 4u) << r.Out;
    EXPECT_EQ(out.front(), "Computing map corners without OziExplorer...");
    EXPECT_NE(std::find(out.begin(), out.end(), good + " - corners computed, saved"), out.end());
    EXPECT_NE(std::find(out.begin(), out.end(),
                        bad + " - corners not computed: calibration points disagree by 161 pixels"),
              out.end());
    EXPECT_EQ(out.back(), "Maps proceeded: 1");
    EXPECT_NE(r.Err.find(bad), std::string::npos) << r.Err;
    EXPECT_EQ(ReadBytes(bad), FixtureBytes("hand-made/bad-point.map"));
    // Every line but the corners is as it was; the first corner is a calibration point itself and comes back
    // to the last digit, in the map viewer's form.
    const auto before = TextLines(FixtureBytes("mapsoft2/out1.map")), after = TextLines(ReadBytes(good));
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (before[i].rfind("MMPLL", 0) != 0) {
            EXPECT_EQ(after[i], before[i]);
        }
    }
    EXPECT_EQ(after[49], "MMPLL, 1,  36.754873,  56.566229");
}
#endif

TEST(CliEdit, UnreadableMapIsReportedAndLeftAloneWhileTheOthersAreEdited) {
    Collection c;
    const std::string bad = c.dir.write("a/bad.map", FixtureBytes("gt-ozi-bad/nodatum1.map"));
    const std::string before = ReadBytes(bad);
    auto r = RunProgram("velmora-cli", {"edit", "include-mm", c.dir.file("a"), c.dir.file("missing")});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(Sorted(r.CommandLines(), 0, 2),
              Named(c.dir, {"a/1.map", "a/2.map"}, "saved") + std::vector<std::string>{"Maps proceeded: 2"});
    EXPECT_NE(r.Err.find(bad + ": "), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find(c.dir.file("missing") + ": Directory does not exist"), std::string::npos) << r.Err;
    EXPECT_EQ(ReadBytes(bad), before);
}

} // namespace
