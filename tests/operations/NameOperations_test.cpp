/*
 * Checks the commands that change map names inside map files and those that rename map and image
 * files after the map name. Each test writes maps with Map, which keeps their first bytes in
 * original, loads them into rows with AddRow, runs a command and compares files, rows and log.
 * Files must be written before AddRow, as a row holds what was read at that moment; some tests
 * then change the disk on purpose. A file a command leaves alone must still equal its bytes in
 * original, while a saved one must equal those bytes with certain lines replaced.
 */
#include "operations/NameOperations.h"

#include "MapRowsFixture.h"
#include "RecordingHost.h"
#include "support/ResultValue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sys/stat.h>
#include <thread>

namespace {

using namespace testsupport;
using velmora::TMapRows;
namespace fs = std::filesystem;
using Log = std::vector<std::string>;

std::string WithLines(const std::string& bytes, const std::map<int, std::string>& replaced) {
    auto lines = TextLines(bytes);
    for (const auto& [i, text] : replaced)
        lines[static_cast<size_t>(i)] = text;
    return CrLfText(lines);
}

// Slash, backslash and colon all count as separators: "A.1\B" has no extension because a backslash
// follows the dot, while "N56/E30.x" has one because its dot comes after the slash. A leading dot
// makes the whole name an extension, and a final dot is an extension by itself.
TEST(FileExtension, IsTheTextFromTheLastDotUnlessAPathSeparatorFollows) {
    struct Case {
        const char* name;
        const char* extension;
    } cases[] = {{"Sheet.tif", ".tif"}, {"Sheet", ""},       {"A.1\\B", ""},         {"C.x:y", ""},
                 {"a.b.c", ".c"},       {"N56/E30.x", ".x"}, {".hidden", ".hidden"}, {"end.", "."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(velmora::FileExtension(c.name), c.extension);
        std::string name = c.name;
        // RemoveFileExtension cuts the name in place and returns whether there was anything to
        // cut; what is left plus the extension must give the full name again.
        EXPECT_EQ(velmora::RemoveFileExtension(name), *c.extension != '\0');
        EXPECT_EQ(name + velmora::FileExtension(c.name), c.name);
    }
}

class NameOperationsTest : public ::testing::Test {
protected:
    // Writes the map and remembers its bytes under the full path it returns. Calling it again for
    // the same path replaces both the file and the remembered bytes, which the table of refused
    // names relies on.
    std::string Map(const std::string& rel, const std::string& name, const std::string& image) {
        auto path = WriteMap(dir, rel, name, image);
        original[path] = ReadBytes(path);
        return path;
    }

    TempDir dir;
    TMapRows rows;
    RecordingHost host;
    // Must be looked up with the path Map returned; any other key would give an empty string
    // through operator[].
    std::map<std::string, std::string> original;
};

TEST_F(NameOperationsTest, RemoveExtensionChangesOnlyNamesThatHaveOne) {
    for (const auto* img : {"a.jpg"})
        dir.write(std::string("m/") + img, "img");
    // One name with an extension, one without, one whose dot stands before a backslash, and one
    // with an extension in a row that is not marked. Only the first may change.
    auto tif = Map("m/1.map", "Sheet.tif", "a.jpg");
    auto plain = Map("m/2.map", "Sheet", "a.jpg");
    auto backslash = Map("m/3.map", "A.1\\B", "a.jpg");
    auto unmarked = Map("m/4.map", "Other.tif", "a.jpg");
    for (const auto& m : {tif, plain, backslash})
        AddRow(rows, m);
    AddRow(rows, unmarked, false);

    EXPECT_TRUE(velmora::RemoveExtFromMapName(rows, host).ok());

    EXPECT_EQ(ReadBytes(tif), WithLines(original[tif], {{1, "Sheet"}}));
    for (const auto& m : {plain, backslash, unmarked})
        EXPECT_EQ(ReadBytes(m), original[m]) << m;
    EXPECT_EQ(rows[0]->Texts[mapfiles::colMapName], "Sheet");
    // Three maps are marked, but only the one whose name changed is logged as saved and counted.
    EXPECT_EQ(host.Lines, (Log{tif + " - saved", "Maps proceeded: 1"}));
}

// The same map loaded twice, through its folder and through a link to the folder, is edited once.
TEST_F(NameOperationsTest, AMapListedUnderTwoSpellingsIsChangedOnce) {
    dir.write("m/a.jpg", "img");
    // The doubled extension shows how often the edit ran: once gives "Sheet.tif", twice would give
    // "Sheet".
    auto map = Map("m/1.map", "Sheet.tif.tif", "a.jpg");
    std::filesystem::create_directory_symlink(dir.file("m"), dir.file("link"));
    AddRow(rows, map);
    AddRow(rows, dir.file("link/1.map"));

    EXPECT_TRUE(velmora::RemoveExtFromMapName(rows, host).ok());

    EXPECT_EQ(ReadBytes(map), WithLines(original[map], {{1, "Sheet.tif"}}));
    // The row listed later is the one skipped, and its line comes before the line of the save.
    EXPECT_EQ(host.Lines, (Log{dir.file("link/1.map") + " - the same file as " + map + ", skipped",
                               map + " - saved", "Maps proceeded: 1"}));
}

// Answers the name-list dialog as the user would, and remembers what it was shown.
struct ScriptedDialog : velmora::INameListDialog {
    // Left unset it stands for a cancelled dialog, as nullopt is then returned.
    std::optional<std::vector<std::string>> answer;
    std::function<std::vector<std::string>(const std::vector<mapfiles::TSingleMap>&)> edit;
    int shown = 0;
    std::string caption, label;
    std::vector<mapfiles::TSingleMap> seen;
    std::optional<std::vector<std::string>> Execute(const std::vector<mapfiles::TSingleMap>& maps,
                                                    const std::string& c, const std::string& l) override {
        ++shown, caption = c, label = l, seen = maps;
        // A given edit function wins over the fixed answer; it makes the lines from the maps the
        // dialog is shown.
        if (edit)
            return edit(maps);
        return answer;
    }
};

// The unmarked map lies between marked ones, so the second line of the answer must go to b.map and
// not to the second row of the list.
TEST_F(NameOperationsTest, ChangeMapNameWritesOneLinePerMarkedMap) {
    dir.write("m/a.jpg", "img");
    auto a = Map("m/a.map", "Alpha", "a.jpg");
    auto skip = Map("m/s.map", "Skipped", "a.jpg");
    auto b = Map("m/b.map", "Beta", "a.jpg");
    auto c = Map("m/c.map", "Gamma", "a.jpg");
    AddRow(rows, a);
    AddRow(rows, skip, false);
    AddRow(rows, b);
    AddRow(rows, c);
    std::vector<mapfiles::TSingleMap> singleMaps;
    ScriptedDialog dialog;
    dialog.edit = [](const std::vector<mapfiles::TSingleMap>& maps) {
        std::vector<std::string> lines; // "With map names", then "Prepend" with N-
        lines.reserve(maps.size());
        for (const auto& m : maps)
            lines.push_back("N-" + m.MapName);
        return lines;
    };

    EXPECT_EQ(Ok(velmora::ChangeMapName(rows, singleMaps, dialog, host)), velmora::TListUpdate::RowsReread);

    EXPECT_EQ(dialog.caption, "New map name list");
    EXPECT_EQ(dialog.label, "You can generate and modify this list as you like");
    // One entry per marked row, in list order, so entry 1 is b.map although its row is number 2.
    // The entries hold plain file names without a folder.
    ASSERT_EQ(singleMaps.size(), 3u);
    EXPECT_EQ(singleMaps[1].MapFile, "b.map");
    EXPECT_EQ(singleMaps[1].ImageName, "a.jpg");
    EXPECT_EQ(ReadBytes(a), WithLines(original[a], {{1, "N-Alpha"}}));
    EXPECT_EQ(ReadBytes(b), WithLines(original[b], {{1, "N-Beta"}}));
    EXPECT_EQ(ReadBytes(c), WithLines(original[c], {{1, "N-Gamma"}}));
    EXPECT_EQ(ReadBytes(skip), original[skip]);
    EXPECT_EQ(host.Lines, (Log{a + " - saved", b + " - saved", c + " - saved", "Maps proceeded: 3"}));
}

// With two marked maps, none or three lines are refused with a message, Cancel ends without one,
// and with nothing marked the dialog is not shown at all.
TEST_F(NameOperationsTest, ChangeMapNameChangesNothingUnlessTheLinesMatch) {
    dir.write("m/a.jpg", "img");
    auto a = Map("m/a.map", "Alpha", "a.jpg");
    auto b = Map("m/b.map", "Beta", "a.jpg");
    struct Case {
        const char* name;
        bool marked;
        std::optional<std::vector<std::string>> answer;
        Log log;
        int shown;
    } cases[] = {
        {"Ok at once on the empty list",
         true,
         std::vector<std::string>{},
         {"The number of lines in list does not match the number of marked maps."},
         1},
        {"one line too many",
         true,
         std::vector<std::string>{"x", "y", "z"},
         {"The number of lines in list does not match the number of marked maps."},
         1},
        {"Cancel", true, std::nullopt, {}, 1},
        {"nothing marked", false, std::vector<std::string>{"x", "y"}, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TMapRows list;
        AddRow(list, a, c.marked);
        AddRow(list, b, c.marked);
        // An entry from an earlier use, to show whether the list is refilled. With marked rows it
        // is filled before the dialog opens, so it holds the two maps even after Cancel.
        std::vector<mapfiles::TSingleMap> singleMaps{{"kept.map", "Kept", "kept.jpg"}};
        ScriptedDialog dialog;
        dialog.answer = c.answer;
        host = RecordingHost();
        Ok(velmora::ChangeMapName(list, singleMaps, dialog, host));
        EXPECT_EQ(host.Lines, c.log);
        EXPECT_EQ(dialog.shown, c.shown);
        // Without a marked row the former names stay for the next time.
        EXPECT_EQ(singleMaps.size(), c.marked ? 2u : 1u);
        EXPECT_EQ(ReadBytes(a), original[a]);
        EXPECT_EQ(ReadBytes(b), original[b]);
    }
}

TEST_F(NameOperationsTest, RenameGivesMapAndImageTheMapName) {
    dir.write("m/near.jpg", "near image");
    dir.write("imgs/far.png", "far image");
    // The image of the first map lies in the maps' own folder and is named without a path; that of
    // the third lies elsewhere and is named by its full path, so it leads to the question.
    auto near = Map("m/near.map", "Sheet-1", "near.jpg");
    auto between = Map("m/between.map", "Untouched", "near.jpg");
    auto far = Map("m/far.map", "Sheet-2", dir.file("imgs/far.png"));
    AddRow(rows, near);
    AddRow(rows, between, false);
    AddRow(rows, far);
    std::vector<bool> selected;
    host.Answer = true; // the image outside the maps' folder may be renamed too

    EXPECT_EQ(Ok(velmora::RenameWithMapName(rows, selected, host)), velmora::TListUpdate::RowsReread);

    EXPECT_EQ(host.Lines, (Log{near + " - Ok.", far + " - Ok.", "Maps proceeded: 2"}));
    // No folders are passed, and only the far image is asked about; the near one is not.
    EXPECT_EQ(host.Questions,
              Log{"These image files lie outside the folders being processed. Rename them too?\n" +
                  dir.file("imgs/far.png")});
    // One flag for every row, the unmarked one included; none is set because no name was refused.
    EXPECT_EQ(selected, (std::vector<bool>{false, false, false}));
    EXPECT_FALSE(fs::exists(near));
    EXPECT_FALSE(fs::exists(far));
    // Each image stays in its own folder and keeps its extension: near.jpg becomes m/Sheet-1.jpg
    // and far.png becomes imgs/Sheet-2.png.
    EXPECT_EQ(ReadBytes(dir.file("m/Sheet-1.jpg")), "near image");
    EXPECT_EQ(ReadBytes(dir.file("imgs/Sheet-2.png")), "far image");
    // The image line names the image by its full path under the new name.
    EXPECT_EQ(ReadBytes(dir.file("m/Sheet-1.map")),
              WithLines(original[near], {{2, dir.file("m/Sheet-1.jpg")}}));
    EXPECT_EQ(ReadBytes(dir.file("m/Sheet-2.map")),
              WithLines(original[far], {{2, dir.file("imgs/Sheet-2.png")}}));
    EXPECT_EQ(ReadBytes(between), original[between]);
    // The row now points at the renamed file and has been read again, with its image found and its
    // mark kept; the unmarked row still points at its old file.
    EXPECT_EQ(rows[0]->Data.MapFileName, dir.file("m/Sheet-1.map"));
    EXPECT_EQ(rows[0]->Texts[mapfiles::colImageFound], "yes");
    EXPECT_TRUE(rows[0]->Checked);
    EXPECT_EQ(rows[1]->Data.MapFileName, between);
}

// One unusable map stops the whole command before a file is touched, so even the good first map of
// the slash case keeps its name. Two lines are logged, the general reason and the map that caused
// it, without a count of maps proceeded.
TEST_F(NameOperationsTest, RenameRefusesUnusableOrCollidingNames) {
    dir.write("m/a.jpg", "a");
    dir.write("m/b.jpg", "b");
    dir.write("imgs/c.jpg", "c");
    dir.write("imgs/d.jpg", "d");
    struct MapEntry {
        std::string rel, name, image;
    };
    // The flags in selected point out the rows with unusable names, as false, true for the slash
    // in the second map. They stay false when two usable names collide and the vector stays empty
    // when an image is missing. Map names collide regardless of letter case. In the last case the
    // maps lie in m and n and do not collide, but both images would become imgs/Same.jpg.
    struct Case {
        const char* name;
        std::vector<MapEntry> maps;
        std::string line;
        std::vector<bool> selected;
        std::string named; // the line that names the map that stopped the command
    } cases[] = {
        {"not correct",
         {{"m/x.map", "X", "missing.jpg"}},
         "Some of marked maps are not correct. Stopped.",
         {},
         dir.file("m/x.map") + " - not correct: its image is not found"},
        {"a slash in a name",
         {{"m/1.map", "Fine", "a.jpg"}, {"m/2.map", "N56/E30", "b.jpg"}},
         "Some names of marked maps can not be used as file names.",
         {false, true},
         dir.file("m/2.map") + " - the map name holds a character that file names cannot hold"},
        {"a device name",
         {{"m/1.map", "CON", "a.jpg"}},
         "Some names of marked maps can not be used as file names.",
         {true},
         dir.file("m/1.map") + " - the map name is not a valid file name"},
        {"an empty name",
         {{"m/1.map", "", "a.jpg"}},
         "Some names of marked maps can not be used as file names.",
         {true},
         dir.file("m/1.map") + " - the map name is empty"},
        {"only dots",
         {{"m/1.map", "..", "a.jpg"}},
         "Some names of marked maps can not be used as file names.",
         {true},
         dir.file("m/1.map") + " - the map name is not a valid file name"},
        {"only blanks",
         {{"m/1.map", "   ", "a.jpg"}},
         "Some names of marked maps can not be used as file names.",
         {true},
         dir.file("m/1.map") + " - the map name is not a valid file name"},
        {"a control character",
         {{"m/1.map", "Sheet\x1b[2J", "a.jpg"}},
         "Some names of marked maps can not be used as file names.",
         {true},
         dir.file("m/1.map") + " - the map name holds a control character"},
        {"same name in one map folder",
         {{"m/1.map", "Same", "a.jpg"}, {"m/2.map", "SAME", "b.jpg"}},
         "Map file paths and map names are not unique.",
         {false, false},
         dir.file("m/2.map") + " - another marked map in its folder has the same map name"},
        {"same name in one image folder",
         {{"m/1.map", "Same", dir.file("imgs/c.jpg")}, {"n/2.map", "Same", dir.file("imgs/d.jpg")}},
         "Image file paths and map names are not unique.",
         {false, false},
         dir.file("n/2.map") + " - another marked map's image in the same folder would get the same name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TMapRows list;
        std::vector<std::string> files;
        for (const auto& m : c.maps) {
            // The cases share the fixture's directory and write m/1.map and others anew, which
            // works because no case renames anything.
            files.push_back(Map(m.rel, m.name, m.image));
            AddRow(list, files.back());
        }
        list[0]->Checked = true;
        host = RecordingHost();
        std::vector<bool> selected;
        EXPECT_EQ(Ok(velmora::RenameWithMapName(list, selected, host)), velmora::TListUpdate::None);
        EXPECT_EQ(host.Lines, (Log{c.line, c.named}));
        EXPECT_EQ(selected, c.selected);
        for (const auto& f : files)
            EXPECT_EQ(ReadBytes(f), original[f]);
        EXPECT_TRUE(fs::exists(dir.file("m/a.jpg")));
        EXPECT_TRUE(fs::exists(dir.file("imgs/c.jpg")));
    }
}

TEST_F(NameOperationsTest, RenameSkipsAMapWhoseNewNameIsTaken) {
    dir.write("m/Sheet.jpg", "already named");
    dir.write("m/b.jpg", "b");
    dir.write("m/Taken.map", "another map's file");
    auto named = Map("m/Sheet.map", "Sheet", "Sheet.jpg");
    auto taken = Map("m/b.map", "Taken", "b.jpg");
    AddRow(rows, named);
    AddRow(rows, taken);
    std::vector<bool> selected;
    Ok(velmora::RenameWithMapName(rows, selected, host));
    EXPECT_EQ(host.Lines,
              (Log{named + " - could not proceed - " + dir.file("m/Sheet.jpg") + " already exists.",
                   taken + " - could not proceed - " + dir.file("m/Taken.map") + " already exists.",
                   "Maps proceeded: 0"}));
    EXPECT_EQ(ReadBytes(named), original[named]);
    EXPECT_EQ(ReadBytes(taken), original[taken]);
    EXPECT_EQ(ReadBytes(dir.file("m/Taken.map")), "another map's file");
    EXPECT_EQ(ReadBytes(dir.file("m/b.jpg")), "b");
}

// Rows are renamed in list order, as if one after another, although their files are written in groups: a
// row whose new names an earlier row frees takes them, and a row whose new names a later row still holds
// is refused, its line in its place in the log.
TEST_F(NameOperationsTest, RenamesFollowListOrderWhereOneRowFreesTheNamesOfAnother) {
    // In both cases a.map is to become b and b.map to become c. With b first, b moves to c and a
    // then takes the freed names. With a first, b.jpg is still there, so a is refused and only b
    // moves.
    struct Case {
        const char* name;
        bool freedFirst; // the row whose names are taken comes first
    } cases[] = {{"freed first", true}, {"freed later", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a directory of its own, since the renames of the first would change the
        // files the second starts from.
        TempDir d;
        d.write("m/a.jpg", "a");
        d.write("m/b.jpg", "b");
        const std::string a = WriteMap(d, "m/a.map", "b", "a.jpg");
        const std::string b = WriteMap(d, "m/b.map", "c", "b.jpg");
        TMapRows list;
        AddRow(list, c.freedFirst ? b : a);
        AddRow(list, c.freedFirst ? a : b);
        RecordingHost h;
        std::vector<bool> selected;

        Ok(velmora::RenameWithMapName(list, selected, h));

        // b.map can move in either order, so c.jpg holds the bytes of the old b.jpg in both cases.
        EXPECT_EQ(ReadBytes(d.file("m/c.jpg")), "b");
        if (c.freedFirst) {
            EXPECT_EQ(h.Lines, (Log{b + " - Ok.", a + " - Ok.", "Maps proceeded: 2"}));
            EXPECT_EQ(ReadBytes(d.file("m/b.jpg")), "a");
            EXPECT_FALSE(fs::exists(a));
        } else {
            EXPECT_EQ(h.Lines, (Log{a + " - could not proceed - " + d.file("m/b.jpg") + " already exists.",
                                    b + " - Ok.", "Maps proceeded: 1"}));
            EXPECT_EQ(ReadBytes(d.file("m/a.jpg")), "a");
            EXPECT_TRUE(fs::exists(a));
        }
    }
}

// Four maps, each with a different obstacle, go through one command: each is refused with its own
// reason, and one refusal does not keep the next map from being tried.
TEST_F(NameOperationsTest, OnlyRegularFilesThatCanBeWrittenAreRenamed) {
    TempDir outside;
    const std::string secret = outside.write("passwd", "not an image");
    dir.write("m/b.jpg", "image b");
    dir.write("m/c.jpg", "image c");
    dir.write("m/d.jpg", "image d");
    auto linked = Map("m/a.map", "Sheet-A", "a.jpg");
    // The link is made before the rows are read, so the map's image is found through it; it is the
    // rename that refuses it.
    fs::create_symlink(secret, dir.file("m/a.jpg")); // the image is a link to a file elsewhere
    auto folder = Map("m/b.map", "Sheet-B", "b.jpg");
    auto readOnly = Map("m/c.map", "Sheet-C", "c.jpg");
    auto changed = Map("m/d.map", "Sheet-D", "d.jpg");
    for (const auto& m : {linked, folder, readOnly, changed})
        AddRow(rows, m);
    // After the maps were read: one turns into a folder, one is made read-only, one is changed.
    fs::remove(folder);
    fs::create_directory(folder);
    ::chmod(readOnly.c_str(), 0444);
    // The pause lets the clock move on, so that the rewritten file can get a later modification
    // time than the one that was read. The added line also makes the file longer.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    dir.write("m/d.map", original[changed] + "MM0,No\r\n");
    std::vector<bool> selected;
    Ok(velmora::RenameWithMapName(rows, selected, host));
    EXPECT_EQ(host.Lines,
              (Log{linked + " - could not proceed - " + dir.file("m/a.jpg") + " is not a regular file.",
                   folder + " - could not proceed - " + folder + " is not a regular file.",
                   readOnly + " - could not proceed - the map file cannot be written: Permission denied.",
                   changed + " - could not proceed - the map file was changed by someone else.",
                   "Maps proceeded: 0"}));
    // Neither the link nor the file it points to may be touched.
    EXPECT_EQ(ReadBytes(secret), "not an image");
    EXPECT_TRUE(fs::is_symlink(dir.file("m/a.jpg")));
    EXPECT_EQ(ReadBytes(readOnly), original[readOnly]);
    // No map or image may turn up under a new name, so a refused map is not left half renamed.
    for (const char* name : {"Sheet-A", "Sheet-B", "Sheet-C", "Sheet-D"}) {
        EXPECT_FALSE(fs::exists(dir.file(std::string("m/") + name + ".map"))) << name;
        EXPECT_FALSE(fs::exists(dir.file(std::string("m/") + name + ".jpg"))) << name;
    }
}

// The last argument names the folders being processed. With only m given, imgs lies outside and
// one question is asked; the answer no stops the command and names the image.
TEST_F(NameOperationsTest, AnImageOutsideTheFoldersBeingProcessedIsRenamedOnlyWithConsent) {
    dir.write("imgs/far.png", "far image");
    auto far = Map("m/far.map", "Sheet-2", dir.file("imgs/far.png"));
    AddRow(rows, far);
    std::vector<bool> selected;
    host.Answer = false;
    EXPECT_EQ(Ok(velmora::RenameWithMapName(rows, selected, host, {dir.file("m")})),
              velmora::TListUpdate::None);
    EXPECT_EQ(host.Questions.size(), 1u);
    EXPECT_EQ(host.Lines, (Log{"Some image files lie outside the folders being processed. Stopped.",
                               dir.file("imgs/far.png") + " - lies outside the folders being processed"}));
    EXPECT_EQ(ReadBytes(far), original[far]);
    EXPECT_EQ(ReadBytes(dir.file("imgs/far.png")), "far image");

    // A folder being processed holds the image below it: no question.
    host = RecordingHost();
    // The same row can be used again because the refused run changed neither the files nor its
    // mark. The test's directory holds both m and imgs, so the image now counts as inside.
    EXPECT_EQ(Ok(velmora::RenameWithMapName(rows, selected, host, {dir.str()})),
              velmora::TListUpdate::RowsReread);
    EXPECT_TRUE(host.Questions.empty());
    EXPECT_EQ(ReadBytes(dir.file("imgs/Sheet-2.png")), "far image");
}

// A map changed since it was read is refused by the rename, but a name edit goes ahead on the
// present contents. No a.jpg is written here, so the edit does not need the image either.
TEST_F(NameOperationsTest, AnEditOfAMapChangedSinceItWasReadIsMadeOnWhatItHoldsNow) {
    auto a = Map("m/a.map", "Sheet.tif", "a.jpg");
    AddRow(rows, a);
    // Another program changes the file after it was read: its change must survive the edit.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const std::string theirs = WithLines(original[a], {{0, "OziExplorer Map Data File Version 2.2"}});
    dir.write("m/a.map", theirs);
    EXPECT_TRUE(velmora::RemoveExtFromMapName(rows, host).ok());
    EXPECT_EQ(host.Lines, (Log{a + " - saved", "Maps proceeded: 1"}));
    EXPECT_EQ(ReadBytes(a), WithLines(theirs, {{1, "Sheet"}}));
}

} // namespace
