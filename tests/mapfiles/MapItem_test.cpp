/*
 * Checks how one calibration file becomes a row: LoadMapItem takes an item whose MapFileName is
 * set, then fills the item and an array of display texts, or returns an error. Most tests build
 * the file's bytes with MapText, write them to a temporary folder, load them and compare both
 * outputs. The texts are filled in column order while the file is read, so a fault leaves the
 * later ones untouched. GetImageDir is called afterwards, as it works from the texts and item of a
 * finished load.
 */
#include "MapText.h"
#include "mapfiles/MapItem.h"
#include "mapfiles/Utils.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::string_literals;
using mapfiles::TItemData;
using mapfiles::TMapTexts;
using testsupport::MapText;
using testsupport::TempDir;

namespace {

struct Loaded {
    TItemData item;
    TMapTexts texts;
};

// Loads a file that must give a row. The check is an EXPECT because ASSERT needs a function that
// returns void, so after a failure the caller still goes on with whatever was filled.
Loaded Load(const std::string& path) {
    Loaded l;
    l.item.MapFileName = path;
    const auto loaded = mapfiles::LoadMapItem(l.item, l.texts);
    EXPECT_TRUE(loaded.ok()) << loaded.error().Text;
    return l;
}

} // namespace

TEST(LoadMapItem, FourteenTextsOfACompleteMap) {
    TempDir tmp;
    tmp.write("maps/a.jpg", "img");
    std::string path = tmp.write("maps/Sheet 1.map", MapText().Bytes());

    Loaded l = Load(path);
    // Listed in column order, which makes this the one place that pins every text at once. The
    // image is a bare name, so its folder and the found text stay empty and the answer stands in
    // the seventh text, the \"yes\" for an image next to the map.
    const TMapTexts expected = {
        tmp.file("maps"), "Sheet 1.map",         "Test map", "a.jpg",    "",  "",          "yes",
        "WGS 84",         "Transverse Mercator", "Yes",      "4.583996", "4", "8000x6000", "yes",
    };
    EXPECT_EQ(l.texts, expected);
    EXPECT_TRUE(l.item.Correct);
    EXPECT_EQ(l.item.MapFileName, path);
    EXPECT_FLOAT_EQ(l.item.Scale, 4.583996f);
    EXPECT_EQ(l.item.MMPNum, 4);
    EXPECT_EQ(l.item.ImgWidth, 8000);
    EXPECT_EQ(l.item.ImgHeight, 6000);
    EXPECT_EQ(l.item.Lines, mapfiles::SplitLines(MapText().Bytes()));
    EXPECT_EQ(l.item.Points.size(), 4u);
    EXPECT_EQ(mapfiles::GetImageDir(l.texts, l.item), tmp.file("maps"));
}

TEST(LoadMapItem, WhereTheImageIsFound) {
    TempDir tmp;
    std::string other = tmp.write("other/b.jpg", "img");
    tmp.write("maps/near.jpg", "img");
    // A folder with an image's name shows that existing is not enough: the image must be a file.
    fs::create_directory(tmp.file("maps/dir.jpg"));
    const std::string mapDir = tmp.file("maps");

    // A bare name is looked for next to the map only, which leaves text 5 empty. A name with a
    // path is tried as stated first; if that succeeds, text 6 stays empty, otherwise the bare file
    // name is tried next to the map. Thus E:\\maps\\near.jpg gives \"no\" then \"yes\". A \"yes\"
    // in either text makes the item correct and decides which folder GetImageDir returns; without
    // one the folder is empty.
    struct Case {
        const char* name;
        std::string line3;
        const char* found; // text 5
        const char* near;  // text 6
        bool correct;
        std::string imageDir;
    } cases[] = {
        {"bare name next to the map", "near.jpg", "", "yes", true, mapDir},
        {"bare name, nowhere", "gone.jpg", "", "no", false, ""},
        {"existing file elsewhere", other, "yes", "", true, tmp.file("other")},
        {"stated path missing, file next to the map", tmp.file("gone/near.jpg"), "no", "yes", true, mapDir},
        {"Windows path, file next to the map", "E:\\maps\\near.jpg", "no", "yes", true, mapDir},
        {"Windows path, nowhere", "E:\\maps\\gone.jpg", "no", "no", false, ""},
        {"a directory is no image", tmp.file("maps/dir.jpg"), "no", "no", false, ""},
        {"empty image line", "", "", "no", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded l = Load(tmp.write("maps/m.map", MapText(c.line3).Bytes()));
        EXPECT_EQ(l.texts[mapfiles::colImageFound], c.found);
        EXPECT_EQ(l.texts[mapfiles::colImageNear], c.near);
        EXPECT_EQ(l.item.Correct, c.correct);
        EXPECT_EQ(mapfiles::GetImageDir(l.texts, l.item), c.imageDir);
    }
}

TEST(LoadMapItem, RelativeImagePathsCountFromTheCurrentDirectory) {
    TempDir tmp;
    tmp.write("cwd/img/rel.jpg", "img");
    std::string path = tmp.write("maps/m.map", MapText("img/rel.jpg").Bytes());
    // The current directory belongs to the whole process, so it is put back before the checks.
    // Load cannot leave this test early on a failed expectation, so the restoring line is still
    // reached in that case.
    fs::path old = fs::current_path();
    fs::current_path(tmp.file("cwd"));
    Loaded l = Load(path);
    fs::current_path(old);
    EXPECT_EQ(l.texts[mapfiles::colImagePath], "img");
    EXPECT_EQ(l.texts[mapfiles::colImageFound], "yes");
    EXPECT_TRUE(l.item.Correct);
}

TEST(LoadMapItem, DefaultBorders) {
    TempDir tmp;
    const std::vector<std::string> corners = {"MMPXY,1,0,0", "MMPXY,2,8000,0", "MMPXY,3,8000,6000",
                                              "MMPXY,4,0,6000"};
    struct Case {
        const char* name;
        MapText map;
        const char* text;
    } cases[] = {
        {"the image corners", MapText().Points("4", corners), "yes"},
        {"numbered 1 2 4 3",
         MapText().Points("4", {"MMPXY,1,0,0", "MMPXY,2,8000,0", "MMPXY,4,0,6000", "MMPXY,3,8000,6000"}),
         "???"},
        {"corners in another order",
         MapText().Points("4", {"MMPXY,1,8000,0", "MMPXY,2,0,0", "MMPXY,3,8000,6000", "MMPXY,4,0,6000"}),
         "no"},
        {"inside the image",
         MapText().Points("4", {"MMPXY,1,1,0", "MMPXY,2,8000,0", "MMPXY,3,8000,6000", "MMPXY,4,0,6000"}),
         "no"},
        {"three points", MapText().Points("3", {"MMPXY,1,0,0", "MMPXY,2,8000,0", "MMPXY,3,8000,6000"}), "no"},
        {"no points", MapText().Points("0", {}), "no"},
        {"a point line missing", MapText().Points("4", {"MMPXY,1,0,0", "MMPXY,2,8000,0"}), "???"},
        {"other image size", MapText().Points("4", corners).Set("IWH", "IWH,Map Image Width/Height,800,600"),
         "no"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded l = Load(tmp.write("m.map", c.map.Bytes()));
        EXPECT_EQ(l.texts[mapfiles::colDefaultBorders], c.text);
    }

    // Point lines above the count line are not seen.
    std::vector<std::string> lines = MapText().Points("4", {}).Lines();
    lines.insert(std::find(lines.begin(), lines.end(), "MMPNUM,4"), corners.begin(), corners.end());
    std::string bytes;
    for (auto& s : lines)
        bytes += s + "\n";
    EXPECT_EQ(Load(tmp.write("above.map", bytes)).texts[mapfiles::colDefaultBorders], "???");
}

TEST(LoadMapItem, KeysHeedLetterCaseAndFieldsKeepBlanks) {
    TempDir tmp;
    // The lower-case mm0 replaces the only MM0 line, so the moving map text ends up empty. The
    // datum keeps its leading blank because it is copied as text, while the image size goes
    // through numbers: \" 0800\" and \"  600\" come out as 800x600.
    Loaded l =
        Load(tmp.write("m.map", MapText()
                                    .Set("MM0", "mm0,Yes")
                                    .Set("Map Projection", "Map Projection,Transverse Mercator,PolyCal,No")
                                    .Set("IWH", "IWH,Map Image Width/Height, 0800,  600")
                                    .Line(5, " Pulkovo 1942 (2),WGS 84")
                                    .Bytes()));
    EXPECT_EQ(l.texts[mapfiles::colMovingMap], "");
    EXPECT_EQ(l.texts[mapfiles::colProjection], "Transverse Mercator");
    EXPECT_EQ(l.texts[mapfiles::colDatum], " Pulkovo 1942 (2)");
    EXPECT_EQ(l.texts[mapfiles::colIWH], "800x600");
}

TEST(LoadMapItem, FaultsNameTheFileAndKeepTheTextsReadBefore) {
    TempDir tmp;
    struct Case {
        const char* name;
        std::string bytes;
        const char* reasonPart; // a word of the reason
        // The number shows how far reading got. Without an MM1B line texts 0 to 9 are set, so 10;
        // with the value 4,58 the text itself is stored before the conversion fails, so 11. MMPNUM
        // behaves alike with 11 and 12. The IWH text is made from the converted numbers, so a
        // missing line and a bad number both stop at 12. A bad point line comes after that, at 13.
        int textsSet;           // texts 0 to textsSet-1 are set from this file
    } cases[] = {
        {"empty file", "", "0 lines", 2},
        {"four lines", "a\nname\nimg.jpg\nx\n", "4 lines", 7},
        {"NUL before line 5", "a\nname\nimg\n\0x\nWGS 84\n"s, "lines", 7},
        {"empty datum line", MapText().Line(5, "").Bytes(), "datum", 7},
        {"no projection value", MapText().Set("Map Projection", "Map Projection,  ").Bytes(),
         "Map Projection", 8},
        {"no projection line", MapText().Set("Map Projection", "").Bytes(), "Map Projection", 8},
        {"MM1B missing", MapText().Set("MM1B", "").Bytes(), "MM1B", 10},
        {"MM1B not a number", MapText().Set("MM1B", "MM1B,4,58").Bytes(), "4,58", 11},
        {"MMPNUM missing", MapText().Set("MMPNUM", "").Bytes(), "MMPNUM", 11},
        {"MMPNUM not an integer", MapText().Set("MMPNUM", "MMPNUM,4.0").Bytes(), "4.0", 12},
        {"MMPNUM negative", MapText().Set("MMPNUM", "MMPNUM,-1").Bytes(), "-1", 12},
        {"IWH missing", MapText().Set("IWH", "").Bytes(), "IWH", 12},
        {"IWH two fields", MapText().Set("IWH", "IWH,Map Image Width/Height,8000").Bytes(), "IWH", 12},
        {"IWH width not an integer", MapText().Set("IWH", "IWH,x,8000px,6000").Bytes(), "8000px", 12},
        {"IWH height too large", MapText().Set("IWH", "IWH,x,8000,6000000000").Bytes(), "6000000000", 12},
        {"point line too short", MapText().Set("MMPXY,2", "MMPXY,2,8000").Bytes(), "MMPXY,2,8000", 13},
        {"point field not an integer", MapText().Set("MMPXY,3", "MMPXY,3,8000,6e3").Bytes(), "6e3", 13},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = tmp.write("m.map", c.bytes);
        TItemData item;
        item.MapFileName = path;
        TMapTexts texts;
        // The marker is a value that none of the files contains, so a text that still equals it
        // was not written by this load.
        texts.fill("old");
        const auto loaded = mapfiles::LoadMapItem(item, texts);
        if (loaded.ok()) {
            ADD_FAILURE() << "no error";
        } else {
            EXPECT_EQ(loaded.error().Path, path);
            EXPECT_EQ(loaded.code(), 0) << "a fault of the file, not of the system";
            EXPECT_NE(loaded.error().Text.find(c.reasonPart), std::string::npos) << loaded.error().Text;
        }
        for (int i = 0; i < mapfiles::ColumnCount; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(texts[static_cast<size_t>(i)] == "old", i >= c.textsSet);
        }
    }
}

TEST(LoadMapItem, UnreadableFilesGiveErrors) {
    TempDir tmp;
    fs::create_directory(tmp.file("dir.map"));
    // A folder, a missing file and an empty path all fail in reading itself. The lines held before
    // must survive that, unlike a fault in the content, and the code is a system error, not 0.
    for (const std::string& path : {tmp.file("dir.map"), tmp.file("missing.map"), std::string()}) {
        SCOPED_TRACE(path);
        TItemData item;
        item.MapFileName = path;
        item.Lines = {"kept"};
        TMapTexts texts;
        const auto loaded = mapfiles::LoadMapItem(item, texts);
        ASSERT_FALSE(loaded.ok());
        EXPECT_NE(loaded.code(), 0) << "the system's reason travels with the error";
        EXPECT_EQ(loaded.error().Text.rfind("cannot be read: ", 0), 0u) << loaded.error().Text;
        EXPECT_EQ(item.Lines, mapfiles::TLines{"kept"});
    }
}

TEST(LoadMapItem, LineEndsAndOddBytesGiveTheSameRow) {
    TempDir tmp;
    tmp.write("a.jpg", "img");
    const MapText map = MapText().Line(2, "\xcf\xf0\xe8\xec\xe5\xf0 \xff\xfe");
    Loaded crlf = Load(tmp.write("crlf.map", map.Bytes("\r\n")));
    for (const char* eol : {"\n", "\r"}) {
        SCOPED_TRACE(eol[0] == '\n' ? "LF" : "CR");
        Loaded other = Load(tmp.write("other.map", map.Bytes(eol)));
        // Texts 0 and 1 are the folder and the file name; the name differs between the two files,
        // so the comparison starts at 2.
        for (int i = 2; i < mapfiles::ColumnCount; ++i)
            EXPECT_EQ(other.texts[static_cast<size_t>(i)], crlf.texts[static_cast<size_t>(i)]) << i;
        EXPECT_EQ(other.item.Lines, crlf.item.Lines);
    }
    EXPECT_EQ(crlf.texts[mapfiles::colMapName], "\xcf\xf0\xe8\xec\xe5\xf0 \xff\xfe");

    // Text after a NUL byte is not part of the file.
    std::string cut = map.Bytes() + std::string("\0MM0,No\r\n", 9);
    // The tail is built with its length of 9 (one NUL, six characters, CR LF), since a plain C
    // string would end at the NUL and add nothing.
    EXPECT_EQ(Load(tmp.write("nul.map", cut)).item.Lines, mapfiles::SplitLines(map.Bytes()));
}

TEST(LoadMapItem, JunkGivesARowOrAnErrorNeverACrash) {
    TempDir tmp;
    std::string junk;
    uint32_t x = 12345;
    for (int i = 0; i < 100000; ++i) {
        // A fixed seed gives the same bytes on every run, and unsigned arithmetic wraps by
        // definition. The top byte is taken because the low bits of such a generator repeat after
        // a short cycle.
        x = x * 1103515245u + 12345u;
        junk += static_cast<char>(x >> 24);
    }
    std::string megaLine = MapText().Bytes();
    // The 3 MB line sits on a key whose value the row does not need, so the row is still given.
    // The 2 MB number below is far beyond any floating point range and must be refused, while the
    // 1 MB image name merely names a file that is not found.
    megaLine.insert(megaLine.find("MM1B"), "MMPLL," + std::string(3 << 20, '9') + "\r\n");
    std::string megaValue = MapText().Set("MM1B", "MM1B," + std::string(2 << 20, '1')).Bytes();
    std::string megaImage = MapText(std::string(1 << 20, 'a') + ".jpg").Bytes();

    struct Case {
        const char* name;
        std::string bytes;
        bool row;
    } cases[] = {
        {"binary junk", junk, false},
        {"NUL bytes only", std::string(1000, '\0'), false},
        {"breaks only", std::string(1000, '\n'), false},
        {"a 3 MB line", megaLine, true},
        {"a 2 MB number", megaValue, false},
        {"a 1 MB image path", megaImage, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = tmp.write("junk.map", c.bytes);
        TItemData item;
        item.MapFileName = path;
        TMapTexts texts;
        const auto loaded = mapfiles::LoadMapItem(item, texts);
        // The path is compared only on failure, as error() has a meaning just then; whether a row
        // was due is checked below for both outcomes.
        if (!loaded.ok()) {
            EXPECT_EQ(loaded.error().Path, path);
        }
        EXPECT_EQ(loaded.ok(), c.row);
    }
}

TEST(LoadMapItem, RereadReplacesWhatTheRowHeld) {
    TempDir tmp;
    std::string image = tmp.write("a.jpg", "img");
    std::string path = tmp.write("m.map", MapText().Bytes());
    Loaded l = Load(path);
    ASSERT_TRUE(l.item.Correct);

    // The same item and texts go into the second load without being cleared. Any value left from
    // the first one, such as the image found, the four points or the old lines, would show in the
    // checks below.
    fs::remove(image);
    tmp.write("m.map", MapText().Set("MM0", "MM0,No").Points("0", {}).Bytes());
    ASSERT_TRUE(mapfiles::LoadMapItem(l.item, l.texts).ok());
    EXPECT_FALSE(l.item.Correct);
    EXPECT_EQ(l.texts[mapfiles::colImageNear], "no");
    EXPECT_EQ(l.texts[mapfiles::colMovingMap], "No");
    EXPECT_TRUE(l.item.Points.empty());
    // Points(\"0\", {}) drops four MMPXY and four MMPLL lines and puts none back, so 27 lines
    // become 19.
    EXPECT_EQ(l.item.Lines.size(), MapText().Lines().size() - 8);
    EXPECT_EQ(mapfiles::GetImageDir(l.texts, l.item), "");
}
