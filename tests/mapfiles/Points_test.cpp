/*
 * Checks how border points are read from and written to the lines of a map file, and how one keyed
 * line is replaced. Border builds a small map file in memory, and most of the tests hand it to
 * ReadMMPXY or WriteMMPXY and compare the points and lines that come back. A call may succeed,
 * return false with its partial effects pinned down as well, or throw ConvertError.
 */
#include "mapfiles/Utils.h"

#include <gtest/gtest.h>

#include <string>

using mapfiles::TLines;
using mapfiles::TMMPXY;
using Points = std::vector<TMMPXY>;

namespace {

// The tail of a calibration file as OziExplorer writes it.
TLines Border(int count, std::initializer_list<std::string> pointLines) {
    // Seven fixed lines take indexes 0 to 6, so the count line lands at index 7 and the first
    // point line at index 8. Tests below use both numbers directly and break if a line is added
    // here.
    TLines lines = {"OziExplorer Map Data File Version 2.2", "name",   "a.jpg", "1 ,Map Code,", "WGS 84,",
                    "Moving Map Parameters = Yes",           "MM0,Yes"};
    lines.push_back("MMPNUM," + std::to_string(count));
    for (const auto& line : pointLines)
        lines.push_back(line);
    lines.push_back("IWH,Map Image Width/Height,8000,6000");
    return lines;
}

} // namespace

TEST(ReadMMPXY, OutcomesOfWellAndBadlyNumberedBorders) {
    // No case reads this point from its lines, so an array left untouched can be told from one
    // that was cleared.
    const Points sentinel = {{7, 7}};
    // Points read before a failure are kept. With lines numbered 1 2 4 3, reading stops at the 4,
    // and the last two slots stay {0, 0} although a line numbered 3 follows. With a count of
    // 2000000000 the array gets 2 slots, as many as there are lines below the count line.
    struct Case {
        const char* name;
        TLines lines;
        bool ok;
        Points points;
    } cases[] = {
        {"four corners",
         Border(4, {"MMPXY,1,0,0", "MMPXY,2,8000,0", "MMPXY,3,8000,6000", "MMPXY,4,0,6000"}),
         true,
         {{0, 0}, {8000, 0}, {8000, 6000}, {0, 6000}}},
        {"blanks inside fields are removed", Border(1, {"MMPXY, 1 , 8 000,\t-5"}), true, {{8000, -5}}},
        {"zero points", Border(0, {}), true, {}},
        {"numbered 1 2 4 3: the array keeps its length",
         Border(4, {"MMPXY,1,0,0", "MMPXY,2,8000,0", "MMPXY,4,0,6000", "MMPXY,3,8000,6000"}),
         false,
         {{0, 0}, {8000, 0}, {0, 0}, {0, 0}}},
        {"a point line missing", Border(3, {"MMPXY,1,1,2", "MMPXY,2,3,4"}), false, {{1, 2}, {3, 4}, {0, 0}}},
        {"lines between points are passed over",
         Border(2, {"MMPXY,1,1,2", "MMPLL,1, 30.0, 60.0", "MMPXY,2,3,4"}),
         true,
         {{1, 2}, {3, 4}}},
        {"an empty point value is no point", Border(1, {"MMPXY,"}), false, {{0, 0}}},
        {"MMPNUM missing: array untouched", {"MMPXY,1,0,0"}, false, sentinel},
        {"MMPNUM not a number: array untouched", Border(0, {}), false, sentinel},
        {"a count far beyond the file is no allocation",
         Border(2000000000, {"MMPXY,1,1,1"}),
         false,
         {{1, 1}, {0, 0}}},
    };
    // Border takes the count as an int, so the bad count line is put in afterwards. Index 8 is the
    // case "MMPNUM not a number" and must be changed if a case is added or moved above it.
    cases[8].lines.Set(7, "MMPNUM,four");
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Points points = sentinel;
        EXPECT_EQ(mapfiles::ReadMMPXY(c.lines, points), c.ok);
        EXPECT_EQ(points, c.points);
    }

    // Point lines above the count line are not seen.
    TLines above = Border(1, {});
    above.Insert(7, "MMPXY,1,0,0");
    Points points;
    EXPECT_FALSE(mapfiles::ReadMMPXY(above, points));
}

TEST(ReadMMPXY, ConversionFaultsThrow) {
    // A missing or misnumbered point line makes the call return false, but a field that cannot be
    // converted throws.
    struct Case {
        const char* name;
        TLines lines;
    } cases[] = {
        {"negative count", Border(-1, {})},
        {"too few fields", Border(1, {"MMPXY,1,5"})},
        {"X not an integer", Border(1, {"MMPXY,1,a,5"})},
        {"Y too large", Border(1, {"MMPXY,1,5,99999999999"})},
        {"point number not an integer", Border(1, {"MMPXY,one,5,5"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Points points;
        EXPECT_THROW(mapfiles::ReadMMPXY(c.lines, points), mapfiles::ConvertError);
    }
}

TEST(SetKeyValue, ReplacesTheWholeLine) {
    TLines lines = {"x", "MM0,Yes,extra", "MM0,Yes"};
    int pos = 0;
    // The search starts at pos and ends at the first hit, so pos moves to 1 and the second MM0
    // line stays. The line is rebuilt from key and value, which drops ",extra".
    EXPECT_TRUE(mapfiles::SetKeyValue(lines, "MM0", "No", pos));
    EXPECT_EQ(lines, (TLines{"x", "MM0,No", "MM0,Yes"}));
    EXPECT_EQ(pos, 1);

    pos = 2;
    EXPECT_TRUE(mapfiles::SetKeyValue(lines, "MM0", "", pos));
    EXPECT_EQ(lines[2], "MM0,");

    TLines before = lines;
    // A failed call must leave both the lines and pos alone. "mm0" is not found because letter
    // case counts.
    pos = 0;
    EXPECT_FALSE(mapfiles::SetKeyValue(lines, "MM1B", "1", pos));
    EXPECT_FALSE(mapfiles::SetKeyValue(lines, "mm0", "1", pos));
    EXPECT_EQ(lines, before);
    EXPECT_EQ(pos, 0);
}

TEST(WriteMMPXY, NewPointsTakeThePlaceOfTheOldOnes) {
    const Points corners = {{0, 0}, {8000, 0}, {8000, 6000}, {0, 6000}};
    const TLines newPointLines = {"MMPXY,1,0,0", "MMPXY,2,8000,0", "MMPXY,3,8000,6000", "MMPXY,4,0,6000"};

    struct Case {
        const char* name;
        TLines lines;
    } cases[] = {
        {"OziExplorer layout with lat/lon lines",
         Border(4, {"MMPXY,1,10,10", "MMPXY,2,7990,10", "MMPXY,3,7990,5990", "MMPXY,4,10,5990",
                    "MMPLL,1, 30.0, 60.0", "MMPLL,2, 31.0, 60.0", "MMPLL,3, 31.0, 59.0",
                    "MMPLL,4, 30.0, 59.0"})},
        {"no points yet", Border(0, {})},
        {"more old points than new", Border(6, {"MMPXY,1,1,1", "MMPXY,2,2,2", "MMPXY,3,3,3", "MMPXY,4,4,4",
                                                "MMPXY,5,5,5", "MMPXY,6,6,6"})},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        TLines lines = c.lines;
        ASSERT_TRUE(mapfiles::WriteMMPXY(lines, corners));

        // One result fits all three cases: a count of 4, the new points at indexes 8 to 11, and no
        // old point or MMPLL line left, even where six old points stood.
        TLines expected = Border(4, {});
        for (std::size_t i = 0; i < newPointLines.size(); ++i)
            expected.Insert(8 + i, newPointLines[i]);
        EXPECT_EQ(lines, expected);

        Points reread;
        EXPECT_TRUE(mapfiles::ReadMMPXY(lines, reread));
        EXPECT_EQ(reread, corners);
    }

    // The point line here must survive: without a readable count the call has to give up before it
    // removes anything.
    TLines noCount = {"a", "MMPXY,1,1,1", "MMPNUM,x"};
    TLines before = noCount;
    EXPECT_FALSE(mapfiles::WriteMMPXY(noCount, corners));
    EXPECT_EQ(noCount, before);

    // A point line without a value ends the run of old point lines: it and the point lines after
    // it stay, while every lat/lon line after the last removed point goes, and the new points take
    // the place of the last line removed.
    TLines stopped = Border(3, {"MMPXY,1,1,1", "MMPLL,1,5,5", "MMPXY,", "MMPXY,3,3,3", "MMPLL,3,5,5"});
    ASSERT_TRUE(mapfiles::WriteMMPXY(stopped, {{9, 9}}));
    EXPECT_EQ(stopped, Border(1, {"MMPXY,", "MMPXY,3,3,3", "MMPXY,1,9,9"}));

    TLines emptied = Border(2, {"MMPXY,1,1,1", "MMPXY,2,2,2"});
    ASSERT_TRUE(mapfiles::WriteMMPXY(emptied, {}));
    EXPECT_EQ(emptied, Border(0, {}));
}
