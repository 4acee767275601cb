#pragma once

// One calibration file as a row of the map list: its fourteen texts, its item data and whether
// the map is correct (its image is found). LoadMapItem is the single place where a file becomes
// the facts the rest of the system works with; every command rereads its rows through it.

#include "mapfiles/MapLines.h"
#include "platform/Files.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mapfiles {

/// One moving-map border point, in image pixels.
struct TMMPXY {
    int32_t X = 0;
    int32_t Y = 0;
    friend bool operator==(const TMMPXY&, const TMMPXY&) = default;
};

/// The per-map object attached to each row.
struct TItemData {
    std::string MapFileName; // full path of the map file; the reader never changes it
    int32_t MMPNum = 0;      // value of "MMPNUM"
    float Scale = 0;         // value of "MM1B"
    bool Correct = false;    // the image was found at its path or next to the map file
    TLines Lines;          // the file's lines as read; a list's row holds them only while a command uses them
    int32_t ImgWidth = 0;  // from "IWH"
    int32_t ImgHeight = 0; // from "IWH"
    std::vector<TMMPXY> Points; // the moving-map border as ReadMMPXY left it
    bool HasCorners = false;    // the file has a "MMPLL" line: the geographic corners were written
    platform::TFileStamp Stamp; // what the file was when Lines were read: a save checks it is still that
};

/// The list's columns.
constexpr int ColumnCount = 14;
enum Column : int {
    colMapPath = 0,
    colMapFile,
    colMapName,
    colImageName,
    colImagePath,
    colImageFound,
    colImageNear,
    colDatum,
    colProjection,
    colMovingMap,
    colScale,
    colMMPNum,
    colIWH,
    colDefaultBorders,
};

/// A row's caption (text 0) and its thirteen sub-texts, as bytes.
using TMapTexts = std::array<std::string, ColumnCount>;

/// The list's column captions, exactly as the header shows them.
inline constexpr std::array<const char*, ColumnCount> ColumnCaptions = {
    "map path",
    "map file",
    "map name",
    "image name",
    "image path",
    "image found in \"image path\"",
    "image is near the map file",
    "datum",
    "projection",
    "include in moving map",
    "scale",
    "MMPNUM",
    "IWH",
    "default borders",
};

/// Reads the file named by item.MapFileName into item.Lines and sets the fourteen texts and the
/// rest of the item data; item.Correct is the row's new check mark. A file that cannot be read or
/// lacks what a row needs is an error whose Path is the file and whose Text is the fault (the system's
/// error number with it when the file could not be read); texts and fields set before the fault stay.
platform::Result<void> LoadMapItem(TItemData& item, TMapTexts& texts);

/// LoadMapItem for bytes already read (the file is not opened; the image tests still look at the
/// disk). item.MapFileName names the file in texts 0 and 1 and in errors.
platform::Result<void> LoadMapItemFromBytes(TItemData& item, TMapTexts& texts, std::string_view bytes);

/// The reader's look for the map's image, from its image line (line 3) and texts 0, 3 and 4: sets texts 5
/// and 6 and item.Correct. The image is a file of its own, so a map file that did not change still needs
/// this look whenever its row is made.
void TestMapImage(std::string_view imageLine, TItemData& item, TMapTexts& texts);

/// The directory in which the row's image actually is: empty when the map is not correct, the
/// image path (text 4) when the image was found there, else the map file's directory.
std::string GetImageDir(const TMapTexts& texts, const TItemData& item);

} // namespace mapfiles
