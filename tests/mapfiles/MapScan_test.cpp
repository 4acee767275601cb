/*
 * Checks the two ways of finding map files. ListMapFiles fills a list from a single folder and
 * ignores the letter case of the extension; TTreeWalker goes down through subfolders, compares the
 * extension exactly and reports through callbacks. A walker needs its extension, target path and
 * callbacks set before Walk is called. Results are compared as multisets, because the order of a
 * folder listing is not fixed while a file reported twice must still show.
 */
#include "mapfiles/MapScan.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

namespace fs = std::filesystem;
using testsupport::TempDir;
using Names = std::multiset<std::string>;

namespace {

// A tree with map files in every letter case, non-map files, a folder named like a map file and
// a link back to the top.
void MakeTree(const TempDir& tmp) {
    for (const char* f : {"a.map", "B.MAP", "c.Map", "d.map.txt", "e.mapx", "map", ".map", "s/f.map",
                          "s/G.MAP", "s/t/h.map", "x.map/inside.map", "x.map/other.txt"})
        tmp.write(f, "x");
    // A walk that followed this link would come back to the top again and again. The link to a
    // file, by contrast, counts as a map file in both searches.
    fs::create_directory_symlink(tmp.path(), tmp.file("s/up"));
    fs::create_symlink(tmp.file("a.map"), tmp.file("linked.map"));
}

} // namespace

TEST(MapScan, OneFolderMatchesTheExtensionInAnyCase) {
    TempDir tmp;
    MakeTree(tmp);
    std::vector<std::string> files;
    ASSERT_TRUE(mapfiles::ListMapFiles(tmp.str(), files).ok());
    EXPECT_EQ(Names(files.begin(), files.end()),
              (Names{tmp.file("a.map"), tmp.file("B.MAP"), tmp.file("c.Map"), tmp.file(".map"),
                     tmp.file("linked.map")}));

    // A failed listing also empties the list, which still holds the five names found above.
    EXPECT_FALSE(mapfiles::ListMapFiles(tmp.file("missing"), files).ok());
    EXPECT_TRUE(files.empty());
}

TEST(MapScan, TreeWalkMatchesTheExtensionExactly) {
    TempDir tmp;
    MakeTree(tmp);
    mapfiles::TTreeWalker walker;
    walker.Extension = ".map";
    walker.SetTargetPath(tmp.str());
    EXPECT_EQ(walker.TargetPath(), tmp.str() + "/");
    std::vector<std::string> files, dirs;
    walker.OnNewFile = [&](const std::string& f) { files.push_back(f); };
    walker.OnNewDir = [&](const std::string& d) { dirs.push_back(d); };
    walker.Walk();

    const std::string top = tmp.str() + "/";
    EXPECT_EQ(Names(files.begin(), files.end()),
              (Names{top + "a.map", top + ".map", top + "linked.map", top + "s/f.map", top + "s/t/h.map",
                     top + "x.map/inside.map"}));
    // The top folder is reported as well, each name ends in a slash, and s/up is absent because
    // the linked folder is not entered.
    EXPECT_EQ(Names(dirs.begin(), dirs.end()), (Names{top, top + "s/", top + "s/t/", top + "x.map/"}));

    // Depth first: the files below s/ come as one run, not mixed with those of the top folder.
    std::vector<size_t> below;
    for (size_t i = 0; i < files.size(); ++i)
        if (files[i].starts_with(top + "s/"))
            below.push_back(i);
    // Just s/f.map and s/t/h.map qualify, as G.MAP fails the exact match. Neighbouring indexes
    // prove that no file of another folder came between them.
    ASSERT_EQ(below.size(), 2u);
    EXPECT_EQ(below[1], below[0] + 1);
}

TEST(MapScan, TreeWalkStopsBelowTheDepthLimit) {
    TempDir tmp;
    std::string dir = tmp.str();
    for (int depth = 0; depth <= mapfiles::TTreeWalker::MaxDepth + 1; ++depth) {
        // One-letter names keep the deepest path near 2 KB, below the usual 4096 byte limit of
        // Linux.
        dir += "/d";
        fs::create_directory(dir);
        // Only the last four folders get a file. With a limit of 1024 these are at1023 to at1026,
        // and the walk must report the first two and leave out the two below the limit.
        if (depth + 2 >= mapfiles::TTreeWalker::MaxDepth)
            tmp.write(fs::relative(dir, tmp.path()).string() + "/at" + std::to_string(depth + 1) + ".map",
                      "");
    }
    mapfiles::TTreeWalker walker;
    walker.Extension = ".map";
    walker.SetTargetPath(tmp.str());
    std::vector<std::string> names;
    walker.OnNewFile = [&](const std::string& f) { names.push_back(f.substr(f.rfind('/') + 1)); };
    walker.Walk();
    EXPECT_EQ(Names(names.begin(), names.end()), (Names{"at1023.map", "at1024.map"}));
}

TEST(MapScan, TreeWalkReportsAFolderItCannotList) {
    TempDir tmp;
    mapfiles::TTreeWalker walker;
    walker.Extension = ".map";
    walker.SetTargetPath(tmp.file("missing"));
    std::string failed;
    // The name is set nowhere but in this callback, so the check after the walk also fails if no
    // error was reported.
    walker.OnDirError = [&](const std::string& d, const platform::Error& e) {
        failed = d;
        EXPECT_NE(e.Code, 0);
    };
    walker.Walk();
    EXPECT_EQ(failed, tmp.file("missing") + "/");
}
