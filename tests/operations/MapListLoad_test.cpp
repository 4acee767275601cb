/*
 * Runs the commands that fill the map list on real files in a temporary directory and checks the
 * rows, marks, directory list and log they leave. The fixture's rows, dirs and host last for a
 * whole test, so a later command works on what an earlier one left, and the log is emptied before
 * a later command's lines are compared. A load logs its complaints first and closes with a
 * summary, which Summary spells out for loads without failures. The last tests cover the folder
 * dialog and the directory list on their own.
 */
#include "operations/MapListLoad.h"

#include "operations/MapRowsFixture.h"
#include "operations/RecordingHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>

#include <unistd.h>

using namespace testsupport;
using velmora::TDirList;
using velmora::TMapRows;

namespace {

// Paths are taken relative to the test's directory so that expectations can be short literals. A
// set drops order and duplicates, so the number of rows has to be checked apart, by the summary or
// by rows.size().
std::set<std::string> ListedFiles(const TMapRows& rows, const TempDir& dir) {
    std::set<std::string> files;
    for (const auto& row : rows)
        files.insert(std::filesystem::relative(row->Data.MapFileName, dir.path()).string());
    return files;
}

// The closing lines of a load in which no file failed. A failure puts a "Maps failed" line between
// the two counts, so the test with bad files builds its own list.
std::vector<std::string> Summary(int maps, int dirs) {
    return {"", "Maps loaded: " + std::to_string(maps), "Directories with maps: " + std::to_string(dirs)};
}

// A small collection: map files in several letter cases, a folder whose name ends in .map, a file that
// is no map, and maps two levels down.
class MapScanTest : public testing::Test {
protected:
    // Every map names ace.jpg as its image, but that file is written only in the top folder,
    // beside a.map and X.MAP.
    void SetUp() override {
        for (const char* rel :
             {"a.map", "X.MAP", "sub/c.map", "sub/D.Map", "sub/deeper/e.map", "dir.map/f.map"})
            WriteMap(dir, rel, "name", "ace.jpg");
        dir.write("notes.txt", "no map");
        dir.write("ace.jpg", "image");
    }

    TempDir dir;
    TMapRows rows;
    TDirList dirs;
    RecordingHost host;
};

// The second command replaces the rows of the first, as X.MAP is no longer listed after it. The
// walk finds four maps in four directories: the top folder, sub, sub/deeper and dir.map, the last
// entered as a folder and not listed as a map.
TEST_F(MapScanTest, SingleFolderMatchesAnyCaseButTheTreeWalkOnlyLowerCase) {
    velmora::ChooseSingle(rows, dirs, dir.str(), host);
    EXPECT_EQ(ListedFiles(rows, dir), (std::set<std::string>{"a.map", "X.MAP"}));
    EXPECT_EQ(host.Lines, Summary(2, 1));

    host.Lines.clear();
    velmora::ChooseWithSubdirs(rows, dirs, dir.str(), host);
    EXPECT_EQ(ListedFiles(rows, dir),
              (std::set<std::string>{"a.map", "sub/c.map", "sub/deeper/e.map", "dir.map/f.map"}));
    EXPECT_EQ(host.Lines, Summary(4, 4));
    EXPECT_TRUE(dirs.Contains(dir.file("sub/deeper")));
}

TEST_F(MapScanTest, RowsHoldWhatTheReaderGives) {
    velmora::ChooseSingle(rows, dirs, dir.str(), host);
    for (const auto& row : rows) {
        EXPECT_EQ(row->Texts[0], dir.str());
        EXPECT_EQ(row->Texts[2], "name");
        EXPECT_TRUE(row->Data.Correct) << "ace.jpg lies beside every map of the top folder";
        EXPECT_TRUE(row->Checked) << "a read marks exactly the correct maps";
    }
}

TEST_F(MapScanTest, AppendingTheSameFolderRereadsItsRowsInPlace) {
    velmora::ChooseSingle(rows, dirs, dir.file("sub"), host);
    velmora::AppendSingle(rows, dirs, dir.str(), host);
    ASSERT_EQ(rows.size(), 4u);
    // Rows are held by unique_ptr, so these addresses stay valid and show whether the second
    // append kept the very same row objects.
    std::vector<velmora::TMapRow*> before;
    // Each mark is turned against what the load left, so that a mark set anew can be told from one
    // left alone.
    for (auto& row : rows) {
        row->Checked = !row->Checked;
        before.push_back(row.get());
    }
    // The new name on disk shows up in the list only if the file is really read again.
    WriteMap(dir, "a.map", "renamed", "ace.jpg");

    host.Lines.clear();
    velmora::AppendSingle(rows, dirs, dir.str(), host);
    ASSERT_EQ(rows.size(), 4u);
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].get(), before[i]) << "no row is added, moved or replaced";
    auto a = std::find_if(rows.begin(), rows.end(),
                          [&](auto& r) { return r->Data.MapFileName == dir.file("a.map"); });
    EXPECT_EQ((*a)->Texts[2], "renamed");
    // The rows of the appended folder were read again, their marks set by their correctness;
    // the other folder's rows keep the marks the user gave them.
    for (auto& row : rows)
        EXPECT_EQ(row->Checked, row->Texts[0] == dir.str() ? row->Data.Correct : !row->Data.Correct)
            << row->Data.MapFileName;
    // The summary counts the whole list, two rows from sub and two from the top folder, not just
    // the two that were reread.
    EXPECT_EQ(host.Lines, Summary(4, 2));
}

// The last argument chooses between always adding a row (false) and reusing one with the same path
// (true). Two adds and one reuse leave two rows, and the path in another letter case makes the
// third. The new row holds its path but no texts yet.
TEST_F(MapScanTest, AddMapItemReusesOnlyAnExactPath) {
    TMapRows list;
    auto& first = velmora::AddMapItem(list, "/maps/a.map", false);
    velmora::AddMapItem(list, "/maps/a.map", false); // a second row for the same path
    EXPECT_EQ(&velmora::AddMapItem(list, "/maps/a.map", true), &first) << "the first from the top";
    EXPECT_NE(&velmora::AddMapItem(list, "/Maps/a.map", true), &first) << "letter case counts";
    EXPECT_EQ(list.size(), 3u);
    EXPECT_FALSE(list.back()->Checked);
    EXPECT_EQ(list.back()->Data.MapFileName, "/Maps/a.map");
    EXPECT_TRUE(list.back()->Texts[0].empty());
}

// The directories come from dirs as the two loads left it, not from a new walk. D.Map is found
// again, so a rescan matches any letter case, as the single-folder load does.
TEST_F(MapScanTest, RescanReadsOnlyTheDirectoriesInUse) {
    velmora::ChooseSingle(rows, dirs, dir.file("sub"), host);
    velmora::AppendSingle(rows, dirs, dir.file("dir.map"), host);
    WriteMap(dir, "sub/new/g.map", "name", "ace.jpg"); // a new subfolder is not looked into
    std::filesystem::remove_all(dir.file("dir.map"));

    host.Lines.clear();
    velmora::RescanDirs(rows, dirs, host);
    EXPECT_EQ(ListedFiles(rows, dir), (std::set<std::string>{"sub/c.map", "sub/D.Map"}));
    // The missing directory is reported before the summary, and it no longer counts: of the two in
    // use only sub remains.
    std::vector<std::string> expected{"Directory does not exist"};
    for (auto& line : Summary(2, 1))
        expected.push_back(line);
    EXPECT_EQ(host.Lines, expected);

    TMapRows none;
    TDirList noDirs;
    host.Lines.clear();
    velmora::RescanDirs(none, noDirs, host);
    EXPECT_EQ(host.Lines, Summary(0, 0));
}

// A bad file is logged with its reason, its row is kept and flagged, and the load goes on; the summary counts
// both. Each load command and the subfolder walk behave alike.
TEST_F(MapScanTest, AFileThatCannotBeReadIsLoggedFlaggedAndTheLoadGoesOn) {
    TempDir own; // a tree of its own: one folder with one good and two bad maps
    const std::string bad = own.write("broken/bad.map", FixtureBytes("gt-ozi-bad/nolines.map"));
    const std::string good = WriteMap(own, "broken/good.map", "name", "ace.jpg");
    const std::string unreadable = WriteMap(own, "broken/unreadable.map", "name", "ace.jpg");
    std::filesystem::permissions(unreadable, std::filesystem::perms::none);
#ifdef _WIN32
    const bool root = true; // Windows has no permission bits that keep a file from its owner
#else
    // Permission bits do not stop root, so under root unreadable.map loads like a good map and one
    // failure is expected instead of two.
    const bool root = ::geteuid() == 0; // root reads every file
#endif

    // The order matters: rows and dirs are not reset between the entries, and RescanDirs works on
    // what ChooseWithSubdirs left. The lambdas hold references, so they also see the fresh host
    // assigned in the loop.
    const std::vector<std::pair<const char*, std::function<void()>>> loads = {
        {"ChooseSingle", [&] { velmora::ChooseSingle(rows, dirs, own.file("broken"), host); }},
        {"ChooseWithSubdirs", [&] { velmora::ChooseWithSubdirs(rows, dirs, own.str(), host); }},
        {"RescanDirs", [&] { velmora::RescanDirs(rows, dirs, host); }},
    };
    for (const auto& [name, load] : loads) {
        SCOPED_TRACE(name);
        host = RecordingHost();
        load();
        const std::size_t failed = root ? 1 : 2;
        ASSERT_EQ(rows.size(), 3u);
        std::size_t flagged = 0;
        for (const auto& row : rows) {
            const bool bad_row =
                row->Data.MapFileName == bad || (!root && row->Data.MapFileName == unreadable);
            EXPECT_EQ(row->LoadError.empty(), !bad_row) << row->Data.MapFileName;
            flagged += row->LoadError.empty() ? 0 : 1;
        }
        EXPECT_EQ(flagged, failed);
        // At least one line per failed file and the four summary lines, so 6 when two fail. It
        // must be an ASSERT, as stepping back four lines from the end below is valid only with
        // that many.
        ASSERT_GE(host.Lines.size(), failed + 4);
        EXPECT_TRUE(std::any_of(host.Lines.begin(), host.Lines.end(), [&](const std::string& line) {
            return line.starts_with(bad + " - not loaded: the file has ");
        }));
        const std::vector<std::string> summary(host.Lines.end() - 4, host.Lines.end());
        EXPECT_EQ(summary, (std::vector<std::string>{"", "Maps loaded: " + std::to_string(3 - failed),
                                                     "Maps failed: " + std::to_string(failed),
                                                     "Directories with maps: 1"}));
        EXPECT_EQ(host.FailedPaths.size(), failed);
    }
    (void)good;
}

// Demo1.map finds its image but has no IWH line: its row is flagged, and every way of reading it leaves it
// unmarked, even after the user ticked it, while the good map beside it is marked.
TEST_F(MapScanTest, AMapThatFailedToLoadIsUnmarkedWhateverItsImage) {
    TempDir own;
    const std::string failed = own.write("m/Demo1.map", FixtureBytes("gt-ozi/Demo1.map"));
    own.write("m/Demo1.bmp", FixtureBytes("gt-ozi/Demo1.bmp"));
    own.write("m/ace.map", FixtureBytes("gt-ozi/ace.map"));
    own.write("m/ace.jpg", FixtureBytes("gt-ozi/ace.jpg"));

    // ChooseSingle comes first because the others need its rows or directories: AppendSingle then
    // rereads the same folder in place, so the list stays at two rows throughout.
    const std::vector<std::pair<const char*, std::function<void()>>> loads = {
        {"ChooseSingle", [&] { velmora::ChooseSingle(rows, dirs, own.file("m"), host); }},
        {"AppendSingle", [&] { velmora::AppendSingle(rows, dirs, own.file("m"), host); }},
        {"ChooseWithSubdirs", [&] { velmora::ChooseWithSubdirs(rows, dirs, own.str(), host); }},
        {"RescanDirs", [&] { velmora::RescanDirs(rows, dirs, host); }},
        {"RereadRows", [&] { velmora::RereadRows(rows, true, host); }},
    };
    for (const auto& [name, load] : loads) {
        SCOPED_TRACE(name);
        // Ticking the failed row first makes the load clear the mark; otherwise it could be
        // unmarked merely because nobody had set it. On the first pass the list is still empty.
        for (auto& row : rows)
            row->Checked = true; // as the user may have ticked them
        load();
        ASSERT_EQ(rows.size(), 2u);
        for (const auto& row : rows) {
            const bool isFailed = row->Data.MapFileName == failed;
            EXPECT_EQ(row->LoadError.empty(), !isFailed) << row->Data.MapFileName;
            EXPECT_TRUE(row->Data.Correct) << "the image tests ran before the fault";
            EXPECT_EQ(row->Checked, !isFailed) << row->Data.MapFileName;
        }
    }
}

TEST_F(MapScanTest, MissingFolderIsOneLogLineAndTheSummary) {
    velmora::ChooseSingle(rows, dirs, dir.file("gone"), host);
    std::vector<std::string> expected{"Directory does not exist"};
    for (auto& line : Summary(0, 0))
        expected.push_back(line);
    EXPECT_EQ(host.Lines, expected);
}

// The folder dialog opens at the current directory only while that exists.
class StartFolderHost : public RecordingHost {
public:
    // The start folder of each call, in call order; the answer itself still comes from the folders
    // scripted in the base class.
    std::vector<std::string> Starts;
    std::optional<std::string> ChooseFolder(const std::string& caption, const std::string& start) override {
        Starts.push_back(start);
        return RecordingHost::ChooseFolder(caption, start);
    }
};

TEST_F(MapScanTest, FolderDialogStartsAtAnExistingCurrentDirectory) {
    StartFolderHost dialog;
    // The first answer is a chosen folder, the second a cancelled dialog, which ChooseMapDirectory
    // hands on as nullopt.
    dialog.Folders = {dir.file("sub"), std::nullopt};
    EXPECT_EQ(velmora::ChooseMapDirectory(dir.str(), dialog), dir.file("sub"));
    EXPECT_EQ(velmora::ChooseMapDirectory(dir.file("gone"), dialog), std::nullopt);
    EXPECT_EQ(dialog.Starts, (std::vector<std::string>{dir.str(), ""}));
    EXPECT_EQ(dialog.FolderCaptions, (std::vector<std::string>(2, "Directory with map files")));
}

// The third, fourth and sixth names repeat earlier ones in some letter case and are dropped, so
// "/M/A" keeps its spelling although "/m/a" comes twice later.
TEST(DirList, SortedCaseBlindFirstSpellingKept) {
    TDirList dirs;
    for (const char* d : {"/m/b", "/M/A", "/m/a", "/m/B", "/m/c", "/m/a"})
        dirs.Add(d);
    EXPECT_EQ(dirs.Items(), (std::vector<std::string>{"/M/A", "/m/b", "/m/c"}));
    EXPECT_TRUE(dirs.Contains("/m/A"));
}

// "/old" is gone afterwards, so the list is rebuilt from the rows and not added to.
TEST(CollectDirsInUse, OneEntryPerDirectoryAndTheCount) {
    TMapRows list;
    // With false each call adds a row although all share the path "x"; with true they would all be
    // one row. The directory is taken from text 0, not from the path.
    for (const char* d : {"/m/b", "/m/a", "/m/b", "/M/B", "/m/a"})
        velmora::AddMapItem(list, "x", false).Texts[0] = d;
    TDirList dirs;
    dirs.Add("/old");
    EXPECT_EQ(velmora::CollectDirsInUse(list, dirs), 2);
    EXPECT_EQ(dirs.Items(), (std::vector<std::string>{"/m/a", "/m/b"}));
}

} // namespace
