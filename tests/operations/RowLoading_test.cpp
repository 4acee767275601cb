#include "operations/RowLoading.h"

#include "operations/MapRowsFixture.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace testsupport;
using velmora::TMapRows;
using velmora::TRowLoad;

namespace {

std::string Name(int i) {
    char text[16];
    std::snprintf(text, sizeof text, "m%03d", i);
    return text;
}

// Enough files that the reading is shared among threads.
constexpr int FileCount = 300;

} // namespace

// Read on several threads, the list must come out as reading the files one by one leaves it.
TEST(LoadRows, ManyFilesGiveTheRowsOfReadingThemInOrder) {
    TempDir dir;
    dir.write("near.jpg", "image");
    std::vector<TRowLoad> loads;
    TMapRows expected;
    for (int i = 0; i < FileCount; ++i) {
        // Every third map finds its image, so the check marks differ from row to row.
        const std::string path =
            WriteMap(dir, Name(i) + ".map", Name(i), i % 3 == 0 ? "near.jpg" : "far.jpg");
        loads.push_back({nullptr, path});
        AddRow(expected, path);
    }

    TMapRows rows;
    velmora::LoadRows(rows, loads);
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i]->Texts, expected[i]->Texts);
        EXPECT_EQ(rows[i]->Data.Lines, expected[i]->Data.Lines);
        EXPECT_EQ(rows[i]->Checked, expected[i]->Data.Correct);
    }
}

// The first file that fails ends the load where it stands: its row goes in as far as it was read,
// nothing after it changes the list, and its error is the one thrown, whatever thread met it.
TEST(LoadRows, TheFirstFailureEndsTheListThere) {
    TempDir dir;
    TMapRows rows;
    const std::string before = WriteMap(dir, "before.map", "old before", "a.jpg");
    const std::string after = WriteMap(dir, "after.map", "old after", "a.jpg");
    AddRow(rows, before);
    AddRow(rows, after);
    WriteMap(dir, "before.map", "new before", "a.jpg");
    WriteMap(dir, "after.map", "new after", "a.jpg");

    constexpr int firstBad = 150;
    std::vector<TRowLoad> loads;
    for (int i = 0; i < FileCount; ++i) {
        if (i == 40)
            loads.push_back({rows[0].get(), {}});
        if (i == 200)
            loads.push_back({rows[1].get(), {}});
        const bool bad = i == firstBad || i == 220;
        loads.push_back({nullptr, bad ? dir.write(Name(i) + ".map", FixtureBytes("gt-ozi-bad/nolines.map"))
                                      : WriteMap(dir, Name(i) + ".map", Name(i), "a.jpg")});
    }

    try {
        velmora::LoadRows(rows, loads);
        FAIL() << "no error thrown";
    } catch (const mapfiles::MapFileError& e) {
        EXPECT_EQ(e.FileName(), dir.file(Name(firstBad) + ".map"));
    }
    ASSERT_EQ(rows.size(), 2u + firstBad + 1);
    EXPECT_EQ(rows[0]->Texts[mapfiles::colMapName], "new before");
    EXPECT_EQ(rows[1]->Texts[mapfiles::colMapName], "old after")
        << "a load after the failure changes nothing";
    for (int i = 0; i < firstBad; ++i)
        EXPECT_EQ(rows[2 + static_cast<std::size_t>(i)]->Texts[mapfiles::colMapName], Name(i));
    EXPECT_EQ(rows.back()->Data.MapFileName, dir.file(Name(firstBad) + ".map"));
}
