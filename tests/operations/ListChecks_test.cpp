#include "operations/ListChecks.h"

#include "operations/MapRowsFixture.h"
#include "operations/RecordingHost.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <algorithm>
#include <iterator>
#include <vector>

using namespace testsupport;
using velmora::TMapRows;

namespace {

struct TestMap {
    std::string file;      // below the temporary folder
    std::string mapName;   // line 2
    std::string imageLine; // line 3; "@" stands for the temporary folder
    bool marked = true;
};

std::string Expand(const std::string& text, const TempDir& dir) {
    auto at = text.find('@');
    return at == std::string::npos ? text : text.substr(0, at) + dir.str() + text.substr(at + 1);
}

TMapRows MakeRows(const TempDir& dir, const std::vector<TestMap>& maps,
                  const std::vector<std::string>& images) {
    for (const auto& image : images)
        dir.write(image, std::string(10, 'x'));
    TMapRows rows;
    for (const auto& m : maps)
        AddRow(rows, WriteMap(dir, m.file, m.mapName, Expand(m.imageLine, dir)), m.marked);
    return rows;
}

// Answers of the three uniqueness commands, in the order file names, map path + name, image path + name.
std::vector<std::string> UniquenessAnswers(const TMapRows& rows) {
    RecordingHost host;
    velmora::CheckUnique(rows, host);
    velmora::CheckMapNamesAndMapPathsAreUnique(rows, host);
    velmora::CheckMapNamesAndImagePathsAreUnique(rows, host);
    std::vector<std::string> answers;
    std::copy_if(host.Lines.begin(), host.Lines.end(), std::back_inserter(answers),
                 [](const std::string& l) { return l == "Yes" || l == "No"; });
    return answers;
}

struct UniqueCase {
    const char* name;
    friend void PrintTo(const UniqueCase& c, std::ostream* os) { *os << c.name; }
    std::vector<std::string> images;
    std::vector<TestMap> maps;
    std::vector<std::string> answers;
};

class UniquenessChecks : public testing::TestWithParam<UniqueCase> {};

TEST_P(UniquenessChecks, AnswerForTheMarkedRows) {
    TempDir dir;
    const auto& c = GetParam();
    auto rows = MakeRows(dir, c.maps, c.images);
    EXPECT_EQ(UniquenessAnswers(rows), c.answers);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UniquenessChecks,
    testing::Values(UniqueCase{"SameFileNameInTwoFolders",
                               {"a/1.jpg", "b/2.jpg"},
                               {{"a/x.map", "North", "1.jpg"}, {"b/x.map", "South", "2.jpg"}},
                               {"No", "Yes", "Yes"}},
                    UniqueCase{"UnmarkedRowIsNotCompared",
                               {"a/1.jpg", "b/1.jpg"},
                               {{"a/x.map", "North", "1.jpg"}, {"b/x.map", "North", "1.jpg", false}},
                               {"Yes", "Yes", "Yes"}},
                    UniqueCase{"FileNamesDifferOnlyInCase",
                               {"a/1.jpg", "b/2.jpg"},
                               {{"a/A.MAP", "North", "1.jpg"}, {"b/a.map", "South", "2.jpg"}},
                               {"No", "Yes", "Yes"}},
                    UniqueCase{"MapNamesDifferOnlyInCaseInOneFolder",
                               {"a/1.jpg", "a/2.jpg"},
                               {{"a/1.map", "North", "1.jpg"}, {"a/2.map", "NORTH", "2.jpg"}},
                               {"Yes", "No", "No"}},
                    UniqueCase{"ImagesShareAFolderMapsDoNot",
                               {"img/1.jpg", "img/2.jpg"},
                               {{"a/1.map", "Sheet", "@/img/1.jpg"}, {"b/2.map", "Sheet", "@/img/2.jpg"}},
                               {"Yes", "Yes", "No"}},
                    UniqueCase{
                        "ImageFoundNextToTheMapCountsThere",
                        {"a/1.jpg", "b/2.jpg"},
                        {{"a/1.map", "Sheet", "D:\\img\\1.jpg"}, {"b/2.map", "Sheet", "D:\\img\\2.jpg"}},
                        {"Yes", "Yes", "Yes"}},
                    UniqueCase{"Utf8NamesDifferOnlyInCase",
                               {"a/1.jpg", "a/2.jpg"},
                               {{"a/1.map", "Карта", "1.jpg"}, {"a/2.map", "КАРТА", "2.jpg"}},
                               {"Yes", "No", "No"}},
                    UniqueCase{"Cp1251NamesDifferOnlyInCase",
                               {"a/1.jpg", "a/2.jpg"},
                               {{"a/1.map", "\xCA\xE0\xF0\xF2\xE0", "1.jpg"},
                                {"a/2.map", "\xCA\xC0\xD0\xD2\xC0", "2.jpg"}},
                               {"Yes", "No", "No"}},
                    UniqueCase{"Cp1251NamesThatDiffer",
                               {"a/1.jpg", "a/2.jpg"},
                               {{"a/1.map", "\xCA\xE0\xF0\xF2\xE0", "1.jpg"},
                                {"a/2.map", "\xCA\xE0\xF0\xF2\xFB", "2.jpg"}},
                               {"Yes", "Yes", "Yes"}},
                    UniqueCase{"NoRowMarked",
                               {"a/1.jpg"},
                               {{"a/x.map", "North", "1.jpg", false}, {"b/x.map", "North", "1.jpg", false}},
                               {"Yes", "Yes", "Yes"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ListChecks, EmptyListLogsNothingAndChecksFail) {
    TMapRows rows;
    RecordingHost host;
    velmora::CheckUnique(rows, host);
    velmora::CheckMapNamesAndMapPathsAreUnique(rows, host);
    velmora::CheckMapNamesAndImagePathsAreUnique(rows, host);
    velmora::CalcImagesSize(rows, host);
    EXPECT_TRUE(velmora::CheckMapNames(rows, host).empty());
    EXPECT_TRUE(host.Lines.empty());
    EXPECT_FALSE(velmora::MapFileNamesUnique(rows));
    EXPECT_FALSE(velmora::MapDirNamesUnique(rows));
    EXPECT_FALSE(velmora::ImageDirNamesUnique(rows));
}

TEST(ListChecks, MapNamesCheckSelectsExactlyTheFailingMarkedRows) {
    struct Row {
        std::string mapName;
        bool marked;
        bool selected;
    };
    const std::vector<Row> table = {
        {"N56/E30", true, true},             // a slash
        {"Good name, 1:50 000", true, true}, // a colon
        {"back\\slash", true, true},
        {"tab\there", true, true}, // a control character
        {"star*", true, true},     // left to the path test
        {"CON", true, true},       // a device name
        {"ends with a dot.", true, true},
        {"ends with a blank ", true, true},
        {"N56/E31", false, false}, // not usable but not marked
        {"o37-122 (1980)", true, false},
        {"Карта", true, false},
    };
    TempDir dir;
    TMapRows rows;
    for (std::size_t i = 0; i < table.size(); ++i) {
        auto n = std::to_string(i);
        AddRow(rows, WriteMap(dir, "maps/" + n + ".map", table[i].mapName, n + ".jpg"), table[i].marked);
    }
    RecordingHost host;
    auto selected = velmora::CheckMapNames(rows, host);
    ASSERT_EQ(selected.size(), table.size());
    // The check names itself, then each failing row with its name and why, then answers.
    ASSERT_EQ(host.Lines.size(),
              2 + static_cast<std::size_t>(std::count(selected.begin(), selected.end(), true)));
    EXPECT_EQ(host.Lines.front(), "Check if map names applicable for file names");
    EXPECT_EQ(host.Lines.back(), "No");
    EXPECT_EQ(host.Lines[1],
              rows[0]->Data.MapFileName + " - the map name holds a character that file names cannot hold");
    for (std::size_t i = 0; i < table.size(); ++i)
        EXPECT_EQ(selected[i], table[i].selected) << table[i].mapName;

    // With the failing rows unmarked the answer is Yes and nothing stays selected.
    for (std::size_t i = 0; i < table.size(); ++i)
        rows[i]->Checked = table[i].marked && !table[i].selected;
    selected = velmora::CheckMapNames(rows, host);
    EXPECT_EQ(host.Lines.back(), "Yes");
    EXPECT_EQ(selected, std::vector<bool>(table.size(), false));
}

// On "No" a uniqueness check names every marked row that repeats an earlier one's key, beside the row it
// repeats, and points at all of them; unmarked rows and rows with keys of their own are left alone.
TEST(ListChecks, UniquenessChecksPointAtTheCollidingRows) {
    TempDir dir;
    auto rows = MakeRows(dir,
                         {{"a/x.map", "North", "1.jpg"},
                          {"a/y.map", "South", "1.jpg"},
                          {"b/X.MAP", "East", "1.jpg"},
                          {"c/x.map", "West", "1.jpg", false},
                          {"d/x.map", "Up", "1.jpg"}},
                         {"a/1.jpg", "b/1.jpg", "d/1.jpg"});
    RecordingHost host;
    const std::vector<bool> pointed = velmora::CheckUnique(rows, host);
    EXPECT_EQ(pointed, (std::vector<bool>{true, false, true, false, true}));
    const std::string& first = rows[0]->Data.MapFileName;
    EXPECT_EQ(host.Lines, (std::vector<std::string>{
                              "Check if map file names are unique",
                              rows[2]->Data.MapFileName + " - same map file name as " + first,
                              rows[4]->Data.MapFileName + " - same map file name as " + first, "No"}));

    host.Lines.clear();
    EXPECT_EQ(velmora::CheckMapNamesAndMapPathsAreUnique(rows, host), std::vector<bool>(5, false));
    EXPECT_EQ(host.Lines, (std::vector<std::string>{"Check if map path + map name are unique", "Yes"}));
}

struct SizeCase {
    const char* name;
    friend void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }
    std::vector<bool> marks; // for the maps below, in order
    std::string line;
};

class ImagesSize : public testing::TestWithParam<SizeCase> {};

TEST_P(ImagesSize, SumsTheImagesOfMarkedCorrectMaps) {
    QLocale::setDefault(QLocale::c()); // sizes are written with the user's decimal separator
    TempDir dir;
    dir.write("maps/1.jpg", std::string(300, 'a')); // next to its map
    dir.write("img/2.jpg", std::string(212, 'b'));  // at its stated path elsewhere
    dir.write("maps/4.jpg", std::string(4000, 'd'));
    const std::vector<std::string> images = {"1.jpg", dir.file("img/2.jpg"), "3.jpg" /* missing */, "4.jpg"};
    TMapRows rows;
    for (std::size_t i = 0; i < images.size(); ++i)
        AddRow(rows, WriteMap(dir, "maps/" + std::to_string(i + 1) + ".map", "m", images[i]),
               GetParam().marks[i]);
    RecordingHost host;
    velmora::CalcImagesSize(rows, host);
    EXPECT_EQ(host.Lines, (std::vector<std::string>{"", GetParam().line}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ImagesSize,
    testing::Values(SizeCase{"ThreeMarkedOneMissing", {true, true, true, false}, "Map images take 512 B"},
                    SizeCase{"AllMarked", {true, true, true, true}, "Map images take 4.41 KB"},
                    SizeCase{"NoneMarked", {false, false, false, false}, "Map images take  B"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
