/*
 * Runs the map loader over a tree of real calibration files and holds each result against two
 * tables keyed by path relative to the root. A file in the first table must fail with its word in
 * the error text; one in the second must load with the stated texts. A file in neither table must
 * still load, but just its folder and file name texts are compared. The count at the end guards
 * against a walk that finds too little.
 */
#include "mapfiles/MapItem.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace fs = std::filesystem;

// What the reader makes of every real calibration file of the fixtures: the fault for those that
// give no row, the facts most likely to go wrong for the others.
TEST(Fixtures, EveryMapGivesItsRowOrItsFault) {
    testsupport::TempDir tmp;
    std::string root = tmp.copyIn(VELMORA_FIXTURES_DIR "/maps", "maps");

    // file -> a word of the fault
    const std::map<std::string, std::string> faults = {
        {"gt-ozi-bad/nodatum1.map", "datum"},
        {"gt-ozi-bad/nolines.map", "0 lines"},
        {"gt-ozi-bad/noprojection.map", "Map Projection"},
        {"gt-ozi/Demo1.map", "IWH"},
        {"mapsoft2/flt5.map", "MM1B"},
        {"mapsoft2/o37-122.map", "IWH"},
        {"mapsoft2/ozi2.map", "IWH"},
        {"mapsoft2/ozi5.map", "MMPNUM"},
        {"trekbuddy/world.map", "MM1B"},
    };
    struct Row {
        bool correct;
        const char* projection;
        const char* iwh;
        const char* borders;
    };
    const std::map<std::string, Row> rows = {
        {"gt-ozi/mer.map", {true, "Mercator", "120x120", "yes"}},
        {"gt-ozi/World.map", {false, "Mercator", "2108x1912", "no"}},
        {"gt-ozi/vandg.map", {true, "Van Der Grinten", "647x647", "no"}},
        {"gt-ozi-bad/noimagefile1.map", {false, "Mercator", "120x120", "yes"}},
        {"mapsoft2/out1.map", {true, "Transverse Mercator", "237x238", "no"}},
        {"mapsoft2/ozi2a.map", {false, "Lambert Conformal Conic", "0x0", "no"}},
        {"mapsoft2/ozi4a.map", {false, "Transverse Mercator", "3894x3363", "no"}},
    };

    int seen = 0;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (!e.is_regular_file() || e.path().extension() != ".map")
            continue;
        ++seen;
        // generic_string gives forward slashes on every platform, so the result matches the keys
        // of the tables.
        std::string rel = fs::relative(e.path(), root).generic_string();
        SCOPED_TRACE(rel);
        mapfiles::TItemData item;
        item.MapFileName = e.path().string();
        mapfiles::TMapTexts texts;
        if (const auto loaded = mapfiles::LoadMapItem(item, texts); loaded.ok()) {
            // The message is built only when the check fails, so at() is not reached for a path
            // that faults lacks, where it would throw.
            EXPECT_FALSE(faults.count(rel)) << "expected the fault: " << faults.at(rel);
            EXPECT_EQ(texts[mapfiles::colMapPath], e.path().parent_path().string());
            EXPECT_EQ(texts[mapfiles::colMapFile], e.path().filename().string());
            if (auto it = rows.find(rel); it != rows.end()) {
                EXPECT_EQ(item.Correct, it->second.correct);
                EXPECT_EQ(texts[mapfiles::colProjection], it->second.projection);
                EXPECT_EQ(texts[mapfiles::colIWH], it->second.iwh);
                EXPECT_EQ(texts[mapfiles::colDefaultBorders], it->second.borders);
            }
        } else {
            const platform::Error& err = loaded.error();
            // ASSERT leaves the test here, because the next check calls at() and would throw for a
            // file that the table does not hold.
            ASSERT_TRUE(faults.count(rel)) << "unexpected fault: " << err.Path << ": " << err.Text;
            EXPECT_NE(err.Text.find(faults.at(rel)), std::string::npos) << err.Text;
            EXPECT_EQ(err.Path, item.MapFileName);
        }
    }
    // The tables name 9 + 7 = 16 files. Without this bound an empty folder would pass, since the
    // other checks run inside the loop.
    EXPECT_GE(seen, static_cast<int>(faults.size() + rows.size()));
}
