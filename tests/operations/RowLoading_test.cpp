#include "operations/RowLoading.h"

#include "operations/MapRowsFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>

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

// A file that fails does not stop the others: its row goes in as far as it was read, flagged with the
// reason, every load after it is applied, and the failures come back in the loads' order whatever thread
// met them.
TEST(LoadRows, FailuresAreFlaggedInPlaceAndTheLoadGoesOn) {
    TempDir dir;
    TMapRows rows;
    const std::string before = WriteMap(dir, "before.map", "old before", "a.jpg");
    const std::string after = WriteMap(dir, "after.map", "old after", "a.jpg");
    AddRow(rows, before);
    AddRow(rows, after);
    WriteMap(dir, "before.map", "new before", "a.jpg");
    WriteMap(dir, "after.map", "new after", "a.jpg");

    const std::set<int> bad = {150, 220};
    std::vector<TRowLoad> loads;
    for (int i = 0; i < FileCount; ++i) {
        if (i == 40)
            loads.push_back({rows[0].get(), {}});
        if (i == 200)
            loads.push_back({rows[1].get(), {}});
        loads.push_back({nullptr, bad.contains(i)
                                      ? dir.write(Name(i) + ".map", FixtureBytes("gt-ozi-bad/nolines.map"))
                                      : WriteMap(dir, Name(i) + ".map", Name(i), "a.jpg")});
    }

    const std::vector<platform::Error> failures = velmora::LoadRows(rows, loads);
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0].Path, dir.file(Name(150) + ".map"));
    EXPECT_EQ(failures[1].Path, dir.file(Name(220) + ".map"));
    ASSERT_EQ(rows.size(), 2u + FileCount);
    EXPECT_EQ(rows[0]->Texts[mapfiles::colMapName], "new before");
    EXPECT_EQ(rows[1]->Texts[mapfiles::colMapName], "new after") << "a load after a failure is applied";
    for (int i = 0; i < FileCount; ++i) {
        const velmora::TMapRow& row = *rows[2 + static_cast<std::size_t>(i)];
        EXPECT_EQ(row.Data.MapFileName, dir.file(Name(i) + ".map"));
        EXPECT_EQ(row.LoadError.empty(), !bad.contains(i)) << i;
        if (!bad.contains(i)) {
            EXPECT_EQ(row.Texts[mapfiles::colMapName], Name(i));
        }
    }
}

// A cancel before the reading starts reads nothing and changes nothing; the progress counts what was read.
TEST(LoadRows, ACancelledLoadKeepsTheListAsItWas) {
    TempDir dir;
    TMapRows rows;
    AddRow(rows, WriteMap(dir, "kept.map", "old", "a.jpg"));
    WriteMap(dir, "kept.map", "new", "a.jpg");
    std::vector<TRowLoad> loads{{rows[0].get(), {}}};
    for (int i = 0; i < FileCount; ++i)
        loads.push_back({nullptr, WriteMap(dir, Name(i) + ".map", Name(i), "a.jpg")});

    velmora::TLoadProgress progress;
    progress.Cancel = true;
    EXPECT_TRUE(velmora::LoadRows(rows, loads, &progress).empty());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->Texts[mapfiles::colMapName], "old");
    EXPECT_EQ(progress.Read.load(), 0u);

    velmora::TLoadProgress whole;
    EXPECT_TRUE(velmora::LoadRows(rows, loads, &whole).empty());
    EXPECT_EQ(rows.size(), 1u + FileCount);
    EXPECT_EQ(whole.Read.load(), loads.size());
}
