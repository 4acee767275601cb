// velmora-cli copy, rename and remove-ext, run as a script would run them on a small collection.

#include "RunProgram.h"
#include "operations/MapBytes.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace testsupport;
namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

namespace {

// a/near.map    "Near.tif"  image near.jpg next to it
// b/far.map     "Far"       image imgs/far.jpg by its full path
struct Collection {
    TempDir dir;
    std::map<std::string, std::string> bytes; // every file as written
    Collection() {
        Add("a/near.jpg", std::string(300, 'n'));
        Add("imgs/far.jpg", std::string(70000, 'f'));
        bytes["a/near.map"] = ReadBytes(WriteMap(dir, "a/near.map", "Near.tif", "near.jpg"));
        bytes["b/far.map"] = ReadBytes(WriteMap(dir, "b/far.map", "Far", dir.file("imgs/far.jpg")));
    }
    void Add(const std::string& rel, const std::string& content) {
        dir.write(rel, content);
        bytes[rel] = content;
    }
    std::string Path(const std::string& rel) const { return dir.file(rel); }
    std::string With(const std::string& rel, const std::map<int, std::string>& lines) {
        return CrLfText(TextLines(ReplaceLines(bytes[rel], lines)));
    }
    void ExpectUnchanged(const std::vector<std::string>& rels) {
        for (const auto& rel : rels)
            EXPECT_EQ(ReadBytes(Path(rel)), bytes[rel]) << rel;
    }
};

TEST(VelmoraCliCopy, MapFileCopiesWriteWhatTheWindowWrites) {
    struct Case {
        const char* name;
        Lines args; // "@" stands for a path below the collection
        std::function<Lines(Collection&)> out;
        std::function<std::map<std::string, std::string>(Collection&)> files; // rel -> bytes
    } cases[] = {
        {"functional",
         {"copy", "functional", "--to", "@out", "@a", "@b"},
         [](Collection& c) {
             return Lines{c.Path("out/a/near.map") + " - ok", c.Path("out/b/far.map") + " - ok",
                          "Maps proceeded: 2", "Files rewriten: 0"};
         },
         [](Collection& c) {
             return std::map<std::string, std::string>{
                 {"out/a/near.map", c.With("a/near.map", {{2, c.Path("a/near.jpg")}})},
                 {"out/b/far.map", c.With("b/far.map", {})}};
         }},
        {"flat",
         {"copy", "flat", "@a", "@b", "--to", "@flat"},
         [](Collection& c) {
             return Lines{c.Path("flat/near.map") + " - ok", c.Path("flat/far.map") + " - ok",
                          "Maps proceeded: 2", "Files rewriten: 0"};
         },
         [](Collection& c) {
             return std::map<std::string, std::string>{
                 {"flat/near.map", c.With("a/near.map", {{2, c.Path("a/near.jpg")}})},
                 {"flat/far.map", c.With("b/far.map", {})}};
         }},
        {"plain",
         {"copy", "plain", "--to", "@plain", "@a"},
         [](Collection& c) {
             return Lines{c.Path("plain/near.map") + " - ok", "Maps copied: 1", "Files rewriten: 0"};
         },
         [](Collection& c) {
             return std::map<std::string, std::string>{{"plain/near.map", c.With("a/near.map", {})}};
         }},
        {"to-image-dirs",
         {"copy", "to-image-dirs", "--outside-images", "@a", "@b"},
         [](Collection& c) {
             return Lines{c.Path("imgs/far.map") + " - ok", "Maps proceeded: 1", "Files rewriten: 0"};
         },
         [](Collection& c) {
             return std::map<std::string, std::string>{{"imgs/far.map", c.With("b/far.map", {})}};
         }},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        Collection c;
        Lines args;
        for (const auto& a : tc.args)
            args.push_back(a[0] == '@' ? c.Path(a.substr(1)) : a);
        auto r = RunProgram("velmora-cli", args);
        EXPECT_EQ(r.ExitCode, 0) << r.Err;
        EXPECT_EQ(r.CommandLines(), tc.out(c));
        for (const auto& [rel, expected] : tc.files(c))
            EXPECT_EQ(ReadBytes(c.Path(rel)), expected) << rel;
        c.ExpectUnchanged({"a/near.map", "b/far.map", "imgs/far.jpg", "a/near.jpg"});
    }
}

TEST(VelmoraCliCopy, ImagesArriveNextToTheirMapsAndTheImageLinesLoseTheirFolder) {
    Collection c;
    c.Add("c/other.jpg", "img");
    // The image lies outside the folder given: the copy needs the user's word for it.
    auto refused = RunProgram("velmora-cli", {"copy", "images", c.Path("b")});
    EXPECT_EQ(refused.ExitCode, 1);
    EXPECT_NE(refused.Err.find(c.Path("imgs/far.jpg") + ": lies outside the folders being processed"),
              std::string::npos)
        << refused.Err;
    c.ExpectUnchanged({"b/far.map"});
    EXPECT_FALSE(fs::exists(c.Path("b/far.jpg")));

    auto r = RunProgram("velmora-cli", {"copy", "images", "--outside-images", c.Path("b")});
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.CommandLines(),
              (Lines{c.Path("imgs/far.jpg") + " -> " + c.Path("b/far.jpg"), "Copying 1 files...",
                     c.Path("b/far.map") + " - image path removed", "1 files copied."}));
    EXPECT_EQ(ReadBytes(c.Path("b/far.jpg")), c.bytes["imgs/far.jpg"]);
    EXPECT_EQ(ReadBytes(c.Path("b/far.map")), c.With("b/far.map", {{2, "far.jpg"}}));

    // Copying again: the image is next to its map now, so the copy is refused and nothing changes.
    auto again = RunProgram("velmora-cli", {"copy", "images", c.Path("b")});
    EXPECT_EQ(again.ExitCode, 1);
    EXPECT_EQ(again.CommandLines(),
              (Lines{"Some of marked maps have already map and image files in the same directory. Stopped.",
                     c.Path("b/far.map") + " - its image is already in its folder"}));
}

TEST(VelmoraCliCopy, AnExistingImageIsReplacedOnlyWithYes) {
    Collection c;
    WriteMap(c.dir, "d/far2.map", "Far2", c.Path("imgs/far.jpg"));
    c.Add("d/far.jpg", "an older image");
    auto no = RunProgram("velmora-cli", {"copy", "images", c.Path("d"), c.Path("imgs")});
    EXPECT_EQ(no.ExitCode, 1);
    EXPECT_NE(no.Err.find("1 file(s) will be rewriten. Continue?"), std::string::npos) << no.Err;
    c.ExpectUnchanged({"d/far.jpg"});

    auto yes = RunProgram("velmora-cli", {"copy", "images", "--yes", "--outside-images", c.Path("d")});
    EXPECT_EQ(yes.ExitCode, 0) << yes.Err;
    EXPECT_EQ(ReadBytes(c.Path("d/far.jpg")), c.bytes["imgs/far.jpg"]);
}

TEST(VelmoraCliNames, RenameAndRemoveExtensionActOnEveryMapFound) {
    Collection c;
    auto ext = RunProgram("velmora-cli", {"remove-ext", c.Path("a"), c.Path("b")});
    EXPECT_EQ(ext.ExitCode, 0) << ext.Err;
    EXPECT_EQ(ext.CommandLines(), (Lines{c.Path("a/near.map") + " - saved", "Maps proceeded: 1"}));
    EXPECT_EQ(ReadBytes(c.Path("a/near.map")), c.With("a/near.map", {{1, "Near"}}));

    auto rename =
        RunProgram("velmora-cli", {"rename", "--by-map-name", "--outside-images", c.Path("a"), c.Path("b")});
    EXPECT_EQ(rename.ExitCode, 0) << rename.Err;
    EXPECT_EQ(rename.CommandLines(),
              (Lines{c.Path("a/near.map") + " - Ok.", c.Path("b/far.map") + " - Ok.", "Maps proceeded: 2"}));
    EXPECT_EQ(ReadBytes(c.Path("a/Near.map")),
              c.With("a/near.map", {{1, "Near"}, {2, c.Path("a/Near.jpg")}}));
    EXPECT_EQ(ReadBytes(c.Path("a/Near.jpg")), c.bytes["a/near.jpg"]);
    EXPECT_EQ(ReadBytes(c.Path("imgs/Far.jpg")), c.bytes["imgs/far.jpg"]);
    EXPECT_EQ(ReadBytes(c.Path("b/Far.map")), c.With("b/far.map", {{2, c.Path("imgs/Far.jpg")}}));
}

TEST(VelmoraCliNames, RenameNamesTheMapsWhoseNameCannotBeAFileName) {
    TempDir dir;
    dir.write("a/x.jpg", "x");
    auto map = WriteMap(dir, "a/x.map", "N56/E30", "x.jpg");
    auto before = ReadBytes(map);
    auto r = RunProgram("velmora-cli", {"rename", "--by-map-name", dir.file("a")});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.CommandLines(),
              (Lines{"Some names of marked maps can not be used as file names.",
                     map + " - the map name holds a character that file names cannot hold"}));
    EXPECT_NE(r.Err.find(map + ": map name \"N56/E30\" cannot be a file name"), std::string::npos) << r.Err;
    EXPECT_EQ(ReadBytes(map), before);
}

TEST(VelmoraCliCopy, WrongCommandLinesDoNothing) {
    Collection c;
    const Lines cases[] = {
        {"copy", "functional", c.Path("a")},                    // no --to
        {"copy", "images", "--to", c.Path("x"), c.Path("a")},   // --to where none belongs
        {"copy", "sideways", "--to", c.Path("x"), c.Path("a")}, // no such copy
        {"copy", "plain", c.Path("a"), "--to"},                 // --to without its folder
        {"rename", c.Path("a")},                                // --by-map-name missing
        {"remove-ext", "--all", c.Path("a")},                   // unknown option
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        auto r = RunProgram("velmora-cli", args);
        EXPECT_EQ(r.ExitCode, 2);
        EXPECT_TRUE(r.Out.empty());
        EXPECT_FALSE(r.Err.empty());
    }
    EXPECT_FALSE(fs::exists(c.Path("x")));
    c.ExpectUnchanged({"a/near.map", "b/far.map"});
}

} // namespace
