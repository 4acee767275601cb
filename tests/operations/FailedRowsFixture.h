#pragma once

// A collection in which the user ticked two rows that must never be written: a map that failed to load
// after its image was found (Demo1.map has no IWH line) and a row whose file was never read. Two good maps
// stand around them, all four marked. Tests of the write commands run a command over it and check that
// only the good maps are written.

#include "operations/MapListLoad.h"
#include "operations/MapRowsFixture.h"
#include "operations/RecordingHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

struct FailedRowsCollection {
    /// With imagesElsewhere the images lie in img/ instead of next to the maps in maps/; either way each
    /// image line names its image by full path.
    explicit FailedRowsCollection(bool imagesElsewhere) {
        const std::string imageDir = imagesElsewhere ? "img/" : "maps/";
        for (const char* name : {"a", "b"}) {
            const std::string image = dir.write(imageDir + name + ".jpg", FixtureBytes("gt-ozi/ace.jpg"));
            // ace.map has LF line ends: any file a command writes from its lines differs from it.
            Good.push_back(
                WriteMap(dir, std::string("maps/") + name + ".map", std::string(name) + ".tif", image));
        }
        const std::string image = dir.write(imageDir + "Demo1.bmp", FixtureBytes("gt-ozi/Demo1.bmp"));
        Failed.push_back(WriteMap(dir, "maps/Demo1.map", "Demo1.tif", image, "gt-ozi/Demo1.map"));
        Failed.push_back(WriteMap(dir, "maps/unread.map", "unread.tif", image));
        Dest = dir.file("dest");
        std::filesystem::create_directories(Dest);

        AddRow(Rows, Good[0]);
        AddRow(Rows, Failed[0]); // ticked by the user after the load left it unmarked
        AddRow(Rows, Good[1]);
        auto& unread = velmora::AddMapItem(Rows, Failed[1], false);
        unread.Checked = true;
        for (const auto& path : Good)
            GoodBefore.push_back(ReadBytes(path));
        OthersBefore = Others();
        Host.Answer = true;
        Host.Folders = {Dest, Dest};
    }

    /// The lines that name the two rows, in list order.
    std::vector<std::string> SkipLines() const {
        return {Failed[0] + " - not loaded, skipped: no \"IWH\" line with a value",
                Failed[1] + " - not loaded, skipped: the map file was not read"};
    }

    /// Every file of the collection with its bytes, but those named after a good map ("a." or "b."): what
    /// a command may write for the good maps goes by their names.
    std::map<std::string, std::string> Others() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
            const std::string name = entry.path().filename().string();
            if (entry.is_regular_file() && !name.starts_with("a.") && !name.starts_with("b."))
                files[entry.path().string()] = ReadBytes(entry.path().string());
        }
        return files;
    }

    TempDir dir;
    velmora::TMapRows Rows;
    RecordingHost Host;
    std::vector<std::string> Good;   // maps/a.map, maps/b.map, named "a.tif" and "b.tif"
    std::vector<std::string> Failed; // maps/Demo1.map, maps/unread.map
    std::vector<std::string> GoodBefore;
    std::map<std::string, std::string> OthersBefore;
    std::string Dest; // the answer of the folder dialogs, an empty folder
};

/// What every write command owes the collection: the two rows named first in the log and reported, not a
/// byte of theirs nor of their images changed, nothing written under their names anywhere; and for each
/// good map the file output names exists and differs from what the map was.
template <class Output> void ExpectOnlyTheGoodMapsWritten(const FailedRowsCollection& c, Output output) {
    const auto skip = c.SkipLines();
    ASSERT_GE(c.Host.Lines.size(), skip.size());
    EXPECT_EQ(std::vector<std::string>(c.Host.Lines.begin(), c.Host.Lines.begin() + 2), skip);
    EXPECT_EQ(std::count(c.Host.FailedPaths.begin(), c.Host.FailedPaths.end(), c.Failed[0]), 1);
    EXPECT_EQ(std::count(c.Host.FailedPaths.begin(), c.Host.FailedPaths.end(), c.Failed[1]), 1);
    EXPECT_EQ(c.Others(), c.OthersBefore);
    for (std::size_t i = 0; i < c.Good.size(); ++i) {
        const std::string written = output(c, i);
        EXPECT_TRUE(std::filesystem::exists(written)) << written;
        EXPECT_NE(ReadBytes(written), c.GoodBefore[i]) << written;
    }
}

} // namespace testsupport
