/*
 * Checks the commands that edit one field in all marked maps: cutting image paths, setting the
 * moving map flag and setting default borders. Each test writes maps into a temporary folder,
 * loads them as rows, runs a command against a RecordingHost and compares the files byte for byte,
 * along with the log, the questions and the marks. Expected files are built from the bytes before
 * the command, so a change to a line that should stay shows up too. The last group runs every
 * command through the same checks for empty, unmarked, unwritable and unread rows.
 */
#include "operations/FieldEdits.h"

#include "mapfiles/MapItem.h"
#include "operations/MapRowsFixture.h"
#include "operations/RecordingHost.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <vector>

using namespace testsupport;
using velmora::TMapRows;

namespace {

using TCommand = std::function<platform::Result<void>(TMapRows&, velmora::ICommandHost&)>;

// The texts are compared exactly, so the spelling here has to match what the command asks, letter
// for letter.
const std::string Question = "Shure? Some maps can become incorrect!";
const std::string ResaveLine =
    "MMPLL sections in your map files are now empty. Resave map files in OziExplorer to complete operation.";

// Index 2 is the third line of a map file, the one that names the image. Joining with CR LF is
// part of the expectation, because a saved file gets these line ends whatever it had before.
std::string WithImageLine(const std::string& bytes, const std::string& image) {
    auto lines = TextLines(bytes);
    lines[2] = image;
    return CrLfText(lines);
}

// ---- Remove image path safely ----

TEST(RemoveImagePathSafely, CutsOnlyPathsWhoseImageStaysFound) {
    struct Row {
        const char* what;
        std::string file;
        std::string imageLine; // "@" stands for the temporary folder
        bool marked;
        std::string newImageLine; // empty: the file is not touched
        bool markedAfter;
    };
    // Which images exist decides each case. 6.jpg is left out on purpose, and 2.jpg lies only in
    // img/, so cutting its path would lose an image that is found now.
    TempDir dir;
    for (const char* image :
         {"maps/1.jpg", "img/2.jpg", "maps/3.png", "maps/4.jpg", "maps/5.jpg", "maps/7.jpg", "maps/8.jpg"})
        dir.write(image, "jpg");
    const std::string at = dir.str();
    const std::vector<Row> table = {
        {"image in the map's folder, full path", "maps/1.map", at + "/maps/1.jpg", true, "1.jpg", true},
        {"image found at its path in another folder", "maps/2.map", at + "/img/2.jpg", true, "", true},
        {"stated path missing, image next to the map", "maps/3.map", "D:/img/3.png", true, "3.png", true},
        {"Windows path, image next to the map", "maps/4.map", "C:\\Maps\\4.jpg", true, "4.jpg", true},
        {"only a file name", "maps/5.map", "5.jpg", true, "5.jpg", true},
        // Letter case tells folders apart here: a name alone would leave the map without its image.
        {"folder equal but for letter case, image nowhere", "MAPS/6.map", at + "/maps/6.jpg", true, "", true},
        {"folder equal but for letter case, image found there", "MAPS/8.map", at + "/maps/8.jpg", true, "",
         true},
        {"not marked", "maps/7.map", at + "/maps/7.jpg", false, "", false},
    };
    // Rows are added in table order, so rows[i], before[i] and table[i] belong together in the
    // checks below.
    TMapRows rows;
    std::vector<std::string> before;
    for (const auto& r : table) {
        // out1 is a CR LF file, ace an LF one: both come back with CR LF.
        auto path =
            WriteMap(dir, r.file, "m", r.imageLine, rows.size() % 2 ? "mapsoft2/out1.map" : "gt-ozi/ace.map");
        before.push_back(ReadBytes(path));
        AddRow(rows, path, r.marked);
    }
    RecordingHost host;
    EXPECT_TRUE(velmora::RemoveImagePathSafely(rows, host).ok());

    // The log names the rewritten rows in list order and then gives their number. Four rows
    // qualify: 1, 3, 4 and 5. Map 5 held a bare name already, yet it is saved and counted as well.
    std::vector<std::string> log;
    for (std::size_t i = 0; i < table.size(); ++i)
        if (!table[i].newImageLine.empty())
            log.push_back(rows[i]->Data.MapFileName + " - saved");
    log.push_back("Path to image removed: 4 maps");
    EXPECT_EQ(host.Lines, log);
    // This command cuts a path only where the image stays found, so it goes ahead without asking.
    EXPECT_TRUE(host.Questions.empty());
    for (std::size_t i = 0; i < table.size(); ++i) {
        const auto& r = table[i];
        auto after = ReadBytes(rows[i]->Data.MapFileName);
        const std::string expected =
            r.newImageLine.empty() ? before[i] : WithImageLine(before[i], r.newImageLine);
        // For rows that must not be touched, the old bytes are expected with their old line ends.
        // A needless save of an LF file would therefore fail here even if no line had changed.
        EXPECT_EQ(after, expected) << r.what;
        EXPECT_EQ(rows[i]->Checked, r.markedAfter) << r.what;
    }
    EXPECT_EQ(rows[0]->Texts[4], "") << "the row is read again";
}

// ---- Remove image path not safely ----

struct UnsafeCase {
    const char* name;
    // GoogleTest finds this function by argument lookup and prints the case by its name; without
    // it a failure would show the raw bytes of the struct.
    friend void PrintTo(const UnsafeCase& c, std::ostream* os) { *os << c.name; }
    bool answer;
    std::vector<std::string> log;
    bool changed;
};

class RemoveImagePathNotSafely : public testing::TestWithParam<UnsafeCase> {};

TEST_P(RemoveImagePathNotSafely, AsksFirstThenCutsEveryMarkedPath) {
    TempDir dir;
    dir.write("img/1.jpg", "jpg");
    dir.write("maps/2.jpg", "jpg");
    TMapRows rows;
    // The rows are held by unique_ptr, so this reference stays good when the next AddRow makes the
    // list grow.
    auto& elsewhere =
        AddRow(rows, WriteMap(dir, "maps/1.map", "m", dir.file("img/1.jpg"), "mapsoft2/out1.map"));
    // The stated path does not exist, but 2.jpg lies next to the map. Cutting the path therefore
    // makes this image findable, while the same cut loses the image of the first map.
    auto& near = AddRow(rows, WriteMap(dir, "maps/2.map", "m", "E:\\x\\2.jpg"));
    const std::vector<std::string> before = {ReadBytes(elsewhere.Data.MapFileName),
                                             ReadBytes(near.Data.MapFileName)};

    RecordingHost host;
    host.Answer = GetParam().answer;
    EXPECT_TRUE(velmora::RemoveImagePathNotSafely(rows, host).ok());

    // One question covers the whole command, not one for each of the two rows.
    EXPECT_EQ(host.Questions, std::vector<std::string>{Question});
    std::vector<std::string> log = GetParam().log;
    // The lines about saved files hold paths known only at run time, so they are put in front of
    // the closing line that the case supplies. After a "No" the log stays empty, without even a
    // closing line.
    if (GetParam().changed)
        log.insert(log.begin(),
                   {elsewhere.Data.MapFileName + " - saved", near.Data.MapFileName + " - saved"});
    EXPECT_EQ(host.Lines, log);
    if (GetParam().changed) {
        EXPECT_EQ(ReadBytes(elsewhere.Data.MapFileName), WithImageLine(before[0], "1.jpg"));
        EXPECT_EQ(ReadBytes(near.Data.MapFileName), WithImageLine(before[1], "2.jpg"));
        EXPECT_FALSE(elsewhere.Checked) << "its image is no longer found";
        EXPECT_TRUE(near.Checked);
    } else {
        EXPECT_EQ(ReadBytes(elsewhere.Data.MapFileName), before[0]);
        EXPECT_EQ(ReadBytes(near.Data.MapFileName), before[1]);
        EXPECT_TRUE(elsewhere.Checked);
    }
}

// The last argument turns the name of a case into part of the test name, so names must be unique
// and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Answers, RemoveImagePathNotSafely,
                         testing::Values(UnsafeCase{"Yes", true, {"Maps proceeded: 2"}, true},
                                         UnsafeCase{"No", false, {}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Include in / exclude from moving map ----

struct MovingMapCase {
    const char* name;
    friend void PrintTo(const MovingMapCase& c, std::ostream* os) { *os << c.name; }
    TCommand command;
    std::string fixture;
    std::map<int, std::string> edits; // line index -> line written before the command (0-based)
    std::string expectedMM0Line;      // empty: no MM0 line, the file is saved unchanged
};

class MovingMap : public testing::TestWithParam<MovingMapCase> {};

TEST_P(MovingMap, SetsTheFirstMM0LineOnly) {
    const auto& c = GetParam();
    TempDir dir;
    // The edits go into the text before it is written, so the command sees them as part of the
    // file it loads.
    auto original = ReplaceLines(FixtureBytes(c.fixture), c.edits);
    auto path = dir.write("maps/m.map", original);
    TMapRows rows;
    AddRow(rows, path);
    RecordingHost host;
    EXPECT_TRUE(c.command(rows, host).ok());

    auto expected = TextLines(original);
    // Only the first line that starts with "MM0," is replaced, and the break leaves later ones as
    // they were. In the lower-case case no line matches, so the expected file differs from the
    // original in its line ends at most.
    for (auto& line : expected) {
        if (line.rfind("MM0,", 0) == 0) {
            line = c.expectedMM0Line;
            break;
        }
    }
    EXPECT_EQ(ReadBytes(path), CrLfText(expected));
    // The map counts as saved and proceeded even when it has no MM0 line or already holds the
    // wanted value.
    EXPECT_EQ(host.Lines, (std::vector<std::string>{path + " - saved", "Maps proceeded: 1"}));
    // The row must show the new value without being loaded again by the test. Dropping the four
    // characters of "MM0," turns "MM0,No" into "No".
    EXPECT_EQ(rows[0]->Texts[9], c.expectedMM0Line.empty() ? "" : c.expectedMM0Line.substr(4));
}

// Gives the 0-based index that the edits use as their key, or -1 if no line starts with the
// prefix.
int LineIndex(const std::string& fixture, const std::string& prefix) {
    auto lines = TextLines(FixtureBytes(fixture));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind(prefix, 0) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

const std::string Ace = "gt-ozi/ace.map";     // LF, MM0,Yes
const std::string Out1 = "mapsoft2/out1.map"; // CR LF, MM0,Yes
// Globals of one source file are initialised from top to bottom, so this line must stay below Ace,
// which it reads. The fixture file is opened at that moment, before any test runs.
const int AceMM0 = LineIndex(Ace, "MM0,");

INSTANTIATE_TEST_SUITE_P(
    Cases, MovingMap,
    testing::Values(
        MovingMapCase{"ExcludeLfFile", velmora::ExcludeFromMovingMap, Ace, {}, "MM0,No"},
        MovingMapCase{"ExcludeCrLfFile", velmora::ExcludeFromMovingMap, Out1, {}, "MM0,No"},
        MovingMapCase{"IncludeWhenAlreadyIncluded", velmora::IncludeInMovingMap, Ace, {}, "MM0,Yes"},
        MovingMapCase{"IncludeDropsWhatFollowedTheValue",
                      velmora::IncludeInMovingMap,
                      Ace,
                      {{AceMM0, "MM0,No,extra"}},
                      "MM0,Yes"},
        MovingMapCase{"LowerCaseKeyIsNoMM0Line", velmora::IncludeInMovingMap, Ace, {{AceMM0, "mm0,No"}}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Default borders ----

struct BordersCase {
    const char* fixture;
    // These have to agree with the fixture, because the command is given only the rows and the
    // host and must find the size by itself.
    int width, height;
    friend void PrintTo(const BordersCase& c, std::ostream* os) { *os << c.fixture; }
};

class DefaultBorders : public testing::TestWithParam<BordersCase> {};

TEST_P(DefaultBorders, FourImageCornersReplaceTheBorder) {
    const auto& c = GetParam();
    TempDir dir;
    auto original = FixtureBytes(c.fixture);
    auto path = dir.write("maps/m.map", original);
    TMapRows rows;
    AddRow(rows, path); // marked whether or not its image is there
    RecordingHost host;
    EXPECT_TRUE(velmora::SetDefaultBorders(rows, host).ok());

    // Every line stays but the border: MMPNUM,4 followed at once by the four corners, and no MMPLL line.
    std::vector<std::string> expected;
    // The new block stands where the count line stood, and old border lines are dropped wherever
    // they are. For a size of 120 by 120 the third corner becomes "MMPXY,3,120,120": corners use
    // the full width and height, not one less.
    for (const auto& line : TextLines(original)) {
        if (line.rfind("MMPXY,", 0) == 0 || line.rfind("MMPLL,", 0) == 0)
            continue;
        if (line.rfind("MMPNUM,", 0) != 0) {
            expected.push_back(line);
            continue;
        }
        auto w = std::to_string(c.width), h = std::to_string(c.height);
        expected.insert(expected.end(), {"MMPNUM,4", "MMPXY,1,0,0", "MMPXY,2," + w + ",0",
                                         "MMPXY,3," + w + "," + h, "MMPXY,4,0," + h});
    }
    EXPECT_EQ(ReadBytes(path), CrLfText(expected));
    EXPECT_EQ(host.Lines, (std::vector<std::string>{path + " - saved", "Maps proceeded: 1", ResaveLine}));
    // The row's own texts must follow the new border as well, not just the file.
    EXPECT_EQ(rows[0]->Texts[11], "4");
    EXPECT_EQ(rows[0]->Texts[13], "yes");
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DefaultBorders,
                         testing::Values(BordersCase{"gt-ozi/ace.map", 120, 120},       // 4 points, LF
                                         BordersCase{"mapsoft2/m47-022.map", 732, 775}, // 6 points, CR LF
                                         BordersCase{"gt-ozi/vandg.map", 647, 647}));   // MMPNUM,0, no points

// ---- What every command shares ----

struct CommandCase {
    const char* name;
    friend void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }
    TCommand command;
    // Expected when no map is changed. SetDefaultBorders adds its reminder about MMPLL even then.
    std::vector<std::string> closingLines; // with N = 0
    bool asks;
};

// ResaveLine is copied while this table is initialised, so it must be defined further up in this
// file.
const std::vector<CommandCase> Commands = {
    {"RemoveImagePathSafely", velmora::RemoveImagePathSafely, {"Path to image removed: 0 maps"}, false},
    {"RemoveImagePathNotSafely", velmora::RemoveImagePathNotSafely, {"Maps proceeded: 0"}, true},
    {"IncludeInMovingMap", velmora::IncludeInMovingMap, {"Maps proceeded: 0"}, false},
    {"ExcludeFromMovingMap", velmora::ExcludeFromMovingMap, {"Maps proceeded: 0"}, false},
    {"SetDefaultBorders", velmora::SetDefaultBorders, {"Maps proceeded: 0", ResaveLine}, false},
};

class EveryFieldEdit : public testing::TestWithParam<CommandCase> {};

TEST_P(EveryFieldEdit, EmptyListDoesNothingAtAll) {
    TMapRows rows;
    RecordingHost host;
    // With a "No" the log would be empty for that reason alone; the "Yes" makes sure that it is
    // the empty list that keeps the command silent.
    host.Answer = true;
    EXPECT_TRUE(GetParam().command(rows, host).ok());
    EXPECT_TRUE(host.Lines.empty());
    EXPECT_TRUE(host.Questions.empty());
}

TEST_P(EveryFieldEdit, NoRowMarkedLogsZero) {
    TempDir dir;
    dir.write("maps/1.jpg", "jpg");
    TMapRows rows;
    auto path = WriteMap(dir, "maps/1.map", "m", "1.jpg");
    auto before = ReadBytes(path);
    AddRow(rows, path, false);
    RecordingHost host;
    host.Answer = true;
    EXPECT_TRUE(GetParam().command(rows, host).ok());
    EXPECT_EQ(host.Lines, GetParam().closingLines);
    // A list with rows but no mark still brings up the question, unlike the empty list above.
    EXPECT_EQ(host.Questions.size(), GetParam().asks ? 1u : 0u);
    EXPECT_EQ(ReadBytes(path), before);
}

TEST_P(EveryFieldEdit, UnwritableFileStopsTheCommandAtItsRow) {
    TempDir dir;
    TMapRows rows;
    std::vector<std::string> before;
    // Each map gets a folder of its own, so that removing one folder takes away one map and leaves
    // its neighbours writable.
    for (const char* folder : {"a", "gone", "c"}) {
        dir.write(std::string(folder) + "/1.jpg", "jpg");
        auto path =
            WriteMap(dir, std::string(folder) + "/1.map", "m", dir.file(std::string(folder) + "/1.jpg"));
        before.push_back(ReadBytes(path));
        AddRow(rows, path);
    }
    // This comes after the rows were loaded. The middle row still has its lines in memory, so the
    // command gets as far as saving it and fails there.
    std::filesystem::remove_all(dir.file("gone")); // nothing can be written there any more
    RecordingHost host;
    host.Answer = true;
    const platform::Result<void> done = GetParam().command(rows, host);
    ASSERT_FALSE(done.ok());
    // The error names the map that could not be written, which tells the caller how far the
    // command came: rows above it are done, rows below it are not.
    EXPECT_EQ(done.error().Path, rows[1]->Data.MapFileName);
    EXPECT_EQ(host.Lines, std::vector<std::string>{rows[0]->Data.MapFileName + " - saved"})
        << "the row changed before the error is named, and no closing line follows";
    // IncludeInMovingMap may leave each line as it was; the bytes then differ because saving turns
    // the LF ends into CR LF.
    EXPECT_NE(ReadBytes(rows[0]->Data.MapFileName), before[0])
        << "the row before the error keeps its new file";
    EXPECT_EQ(ReadBytes(rows[2]->Data.MapFileName), before[2]) << "rows after the error are not touched";
}

TEST_P(EveryFieldEdit, RowWhoseFileWasNeverReadIsSkippedAndNamed) {
    TempDir dir;
    auto path = WriteMap(dir, "maps/1.map", "m", "1.jpg");
    auto before = ReadBytes(path);
    TMapRows rows;
    // The row is put together by hand because AddRow would load the file. It is marked and carries
    // a "yes" text, so only its missing lines can be the reason for the skip.
    rows.push_back(std::make_unique<velmora::TMapRow>());
    rows[0]->Data.MapFileName = path; // as a row whose reading failed: no lines, but marked
    rows[0]->Texts[6] = "yes";
    rows[0]->Checked = true;
    RecordingHost host;
    host.Answer = true;
    EXPECT_TRUE(GetParam().command(rows, host).ok());
    std::vector<std::string> expected = {path + " - not loaded, skipped: the map file was not read"};
    // The skipped row is named first and not counted, so the closing lines still say 0.
    expected.insert(expected.end(), GetParam().closingLines.begin(), GetParam().closingLines.end());
    EXPECT_EQ(host.Lines, expected);
    EXPECT_EQ(host.FailedPaths, std::vector<std::string>{path});
    // The file on disk is sound and could be written, but a row without lines would replace it
    // with an empty one; it must keep its bytes.
    EXPECT_EQ(ReadBytes(path), before);
}

INSTANTIATE_TEST_SUITE_P(Commands, EveryFieldEdit, testing::ValuesIn(Commands),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
