// The map catalogue under a load: rows made from it are the rows reading the files gives, a file whose
// identity changed (or that changed too close to the catalogue's write to tell) is read again, and a file
// that is not a catalogue is set aside and replaced, never trusted.

#include "operations/CatalogueRows.h"
#include "operations/MapListLoad.h"

#include "operations/MapBytes.h"
#include "operations/RecordingHost.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace testsupport;
using velmora::TListLoad;

namespace {

struct TLoaded {
    velmora::TMapRows Rows;
    std::vector<std::string> Log;
    std::size_t FromCatalogue = 0;
};

/// A load of dir and its subfolders, through the catalogue at catalogue (none when empty).
TLoaded Load(const std::string& dir, const std::string& catalogue,
             TListLoad::TKind kind = TListLoad::TKind::Subdirs) {
    TLoaded out;
    TListLoad load(kind, {dir});
    load.UseCatalogue(catalogue);
    velmora::TLoadProgress progress;
    load.Read(out.Rows, progress);
    RecordingHost host;
    velmora::TDirList dirs;
    load.Apply(out.Rows, dirs, host);
    out.Log = host.Lines;
    out.FromCatalogue = load.FromCatalogue();
    return out;
}

/// Every fact of two lists, in order: texts, marks, failures and the item data with its stamp.
void ExpectSameRows(const velmora::TMapRows& got, const velmora::TMapRows& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        const velmora::TMapRow& a = *got[i];
        const velmora::TMapRow& b = *want[i];
        SCOPED_TRACE(b.Data.MapFileName);
        EXPECT_EQ(a.Texts, b.Texts);
        EXPECT_EQ(a.Checked, b.Checked);
        EXPECT_EQ(a.LoadError, b.LoadError);
        EXPECT_EQ(a.Data.MapFileName, b.Data.MapFileName);
        EXPECT_EQ(a.Data.MMPNum, b.Data.MMPNum);
        EXPECT_EQ(std::bit_cast<uint32_t>(a.Data.Scale), std::bit_cast<uint32_t>(b.Data.Scale));
        EXPECT_EQ(a.Data.Correct, b.Data.Correct);
        EXPECT_EQ(a.Data.ImgWidth, b.Data.ImgWidth);
        EXPECT_EQ(a.Data.ImgHeight, b.Data.ImgHeight);
        EXPECT_EQ(a.Data.Points, b.Data.Points);
        EXPECT_EQ(a.Data.HasCorners, b.Data.HasCorners);
        EXPECT_TRUE(a.Data.Stamp == b.Data.Stamp);
        EXPECT_TRUE(a.Data.Lines.empty());
    }
}

/// Runs SQL on the catalogue file as another program would.
void Sql(const std::string& file, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    const std::string text = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << text;
}

/// The files of a test are a moment old, within the window in which an entry is not trusted: the catalogue's
/// entries are dated a minute later, as if it had been written then.
void AgeCatalogue(const std::string& file) {
    Sql(file, "UPDATE maps SET stored = stored + 60000000000");
}

/// Sets a file's modification time back to what it was, as a program that hides its write would.
void SetMtime(const std::string& path, const struct timespec& mtime) {
    const struct timespec times[2] = {{0, UTIME_OMIT}, mtime};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

struct timespec MtimeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_mtim;
}

class MapCatalogueTest : public testing::Test {
protected:
    TempDir dir;
    const std::string catalogue = dir.file("cache/map-catalogue.sqlite");
};

// The real fixtures, the broken ones among them: every fact, mark, failure and log line from the catalogue
// is the one the files give, and the image is looked for again even when its map file did not change.
TEST_F(MapCatalogueTest, RowsFromTheCatalogueAreThoseTheFilesGive) {
    const std::string maps = dir.copyIn(std::string(VELMORA_FIXTURES_DIR) + "/maps", "maps");
    const TLoaded plain = Load(maps, "");
    ASSERT_GT(plain.Rows.size(), 20u);
    const bool someFail = std::any_of(plain.Rows.begin(), plain.Rows.end(),
                                      [](const auto& row) { return !row->LoadError.empty(); });
    ASSERT_TRUE(someFail) << "the fixtures hold broken maps";

    const TLoaded first = Load(maps, catalogue);
    EXPECT_EQ(first.FromCatalogue, 0u);
    ExpectSameRows(first.Rows, plain.Rows);
    EXPECT_EQ(first.Log, plain.Log);
    ASSERT_TRUE(fs::exists(catalogue));

    AgeCatalogue(catalogue);
    const TLoaded second = Load(maps, catalogue);
    EXPECT_EQ(second.FromCatalogue, plain.Rows.size()) << "a failing file is not read again either";
    ExpectSameRows(second.Rows, plain.Rows);
    EXPECT_EQ(second.Log, plain.Log);

    // An image gone and one come since: the map files are the same, their rows are not.
    fs::remove(maps + "/gt-ozi/ace.jpg");
    fs::rename(maps + "/gt-ozi/mer.jpg", maps + "/mer.jpg");
    const TLoaded imagesMoved = Load(maps, catalogue);
    const TLoaded imagesMovedPlain = Load(maps, "");
    EXPECT_EQ(imagesMoved.FromCatalogue, plain.Rows.size());
    ExpectSameRows(imagesMoved.Rows, imagesMovedPlain.Rows);
    EXPECT_EQ(imagesMoved.Log, imagesMovedPlain.Log);

    // A single folder takes the entries of that folder only, and its files are still known.
    const TLoaded single = Load(maps + "/gt-ozi", catalogue, TListLoad::TKind::Single);
    const TLoaded singlePlain = Load(maps + "/gt-ozi", "", TListLoad::TKind::Single);
    EXPECT_EQ(single.FromCatalogue, singlePlain.Rows.size());
    ExpectSameRows(single.Rows, singlePlain.Rows);
}

// Each way a file can change, with everything a cheap look shows kept the same where that can be done: the
// file must be read again, and only that file.
TEST(MapCatalogueChanges, AChangedFileIsReadAgain) {
    struct Case {
        const char* name;
        std::function<void(const std::string& map, const std::string& catalogue)> change;
    } cases[] = {
        {"content rewritten, same size, modification time set back",
         [](const std::string& map, const std::string&) {
             const auto mtime = MtimeOf(map);
             std::string bytes = ReadBytes(map);
             bytes[bytes.find("map-1")] = 'X';
             std::ofstream(map, std::ios::binary | std::ios::trunc)
                 .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
             SetMtime(map, mtime);
         }},
        {"replaced by a rename, times set back",
         [](const std::string& map, const std::string&) {
             const auto mtime = MtimeOf(map);
             std::string bytes = ReadBytes(map);
             bytes[bytes.find("map-1")] = 'X';
             const std::string other = map + ".new";
             std::ofstream(other, std::ios::binary)
                 .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
             SetMtime(other, mtime);
             fs::rename(other, map);
         }},
        {"touched",
         [](const std::string& map, const std::string&) {
             const struct timespec now = {0, UTIME_NOW};
             SetMtime(map, now);
         }},
        {"grown",
         [](const std::string& map, const std::string&) {
             std::ofstream(map, std::ios::binary | std::ios::app).write("\r\n", 2);
         }},
        {"written within the granularity of the catalogue's write",
         [](const std::string& map, const std::string& catalogue) {
             const auto mtime = MtimeOf(map);
             const int64_t ns = static_cast<int64_t>(mtime.tv_sec) * 1000000000 + mtime.tv_nsec;
             Sql(catalogue, "UPDATE maps SET stored = " + std::to_string(ns + velmora::RacyWindowNs / 2) +
                                " WHERE path = CAST('" + map + "' AS BLOB)");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string catalogue = dir.file("cache/map-catalogue.sqlite");
        for (int i = 0; i < 3; ++i)
            WriteMap(dir, "maps/m" + std::to_string(i) + ".map", "map-" + std::to_string(i), "ace.jpg");
        const std::string maps = dir.file("maps");
        (void)Load(maps, catalogue);
        AgeCatalogue(catalogue);
        ASSERT_EQ(Load(maps, catalogue).FromCatalogue, 3u);

        // File times move in ticks of the system's clock: the change comes a few ticks after the file was
        // made, as a change the catalogue's dating stands for would.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        c.change(dir.file("maps/m1.map"), catalogue);
        const TLoaded again = Load(maps, catalogue);
        EXPECT_EQ(again.FromCatalogue, 2u);
        const TLoaded plain = Load(maps, "");
        ExpectSameRows(again.Rows, plain.Rows);
        EXPECT_EQ(again.Log, plain.Log);
    }
}

// Files that are not our catalogue, each found where the catalogue should be: set aside beside it with a
// line in the log, the load whole, and a new catalogue that serves the next load.
TEST(MapCatalogueDamage, AFileThatIsNoCatalogueIsSetAsideAndRebuilt) {
    struct Case {
        const char* name;
        std::function<void(const std::string& catalogue, const std::string& maps)> make;
    } cases[] = {
        {"garbage",
         [](const std::string& catalogue, const std::string&) {
             std::ofstream(catalogue, std::ios::binary) << std::string(5000, '\x5a') << "not a database";
         }},
        {"cut short",
         [](const std::string& catalogue, const std::string& maps) {
             (void)Load(maps, catalogue);
             Sql(catalogue, "PRAGMA wal_checkpoint(TRUNCATE)");
             fs::resize_file(catalogue, fs::file_size(catalogue) / 3);
         }},
        {"another schema",
         [](const std::string& catalogue, const std::string&) {
             Sql(catalogue, "CREATE TABLE maps(path TEXT PRIMARY KEY, facts BLOB); "
                            "PRAGMA application_id = 1447841091; PRAGMA user_version = 1");
         }},
        {"another version",
         [](const std::string& catalogue, const std::string& maps) {
             (void)Load(maps, catalogue);
             Sql(catalogue, "PRAGMA user_version = 7");
         }},
        {"another application",
         [](const std::string& catalogue, const std::string&) {
             Sql(catalogue, "CREATE TABLE notes(text TEXT); PRAGMA application_id = 42");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string catalogue = dir.file("cache/map-catalogue.sqlite");
        fs::create_directories(dir.file("cache"));
        // Enough maps that the catalogue spans many pages, so that cutting it short loses entries.
        for (int i = 0; i < 300; ++i)
            WriteMap(dir, "maps/m" + std::to_string(i) + ".map",
                     "map-" + std::to_string(i) + std::string(200, 'n'), "ace.jpg");
        const std::string maps = dir.file("maps");
        c.make(catalogue, maps);
        const std::string damaged = ReadBytes(catalogue);

        const TLoaded plain = Load(maps, "");
        const TLoaded found = Load(maps, catalogue);
        ExpectSameRows(found.Rows, plain.Rows);
        ASSERT_EQ(found.Log.size(), plain.Log.size() + 1);
        EXPECT_EQ(found.Log.front().rfind("Map catalogue " + catalogue + " is not usable (", 0), 0u)
            << found.Log.front();
        EXPECT_NE(found.Log.front().find("): set aside as " + catalogue + ".damaged, a new one is built"),
                  std::string::npos)
            << found.Log.front();
        EXPECT_EQ(std::vector<std::string>(found.Log.begin() + 1, found.Log.end()), plain.Log);
        EXPECT_EQ(ReadBytes(catalogue + ".damaged"), damaged);

        AgeCatalogue(catalogue);
        const TLoaded next = Load(maps, catalogue);
        EXPECT_EQ(next.FromCatalogue, plain.Rows.size());
        EXPECT_EQ(next.Log, plain.Log);
    }
}

// A catalogue that cannot be made costs a line in the log, never the load.
TEST_F(MapCatalogueTest, ACatalogueThatCannotBeMadeLeavesTheLoadWhole) {
    WriteMap(dir, "maps/a.map", "a", "ace.jpg");
    dir.write("cache", "a file where the catalogue's folder should be");
    const std::string blocked = dir.file("cache/velmora/map-catalogue.sqlite");
    const TLoaded plain = Load(dir.file("maps"), "");
    const TLoaded loaded = Load(dir.file("maps"), blocked);
    ExpectSameRows(loaded.Rows, plain.Rows);
    ASSERT_EQ(loaded.Log.size(), plain.Log.size() + 1);
    EXPECT_EQ(loaded.Log.front().rfind("Map catalogue " + blocked + " cannot be used (", 0), 0u)
        << loaded.Log.front();
    EXPECT_EQ(std::vector<std::string>(loaded.Log.begin() + 1, loaded.Log.end()), plain.Log);
}

// Entries of files that are gone are dropped by the next load of their folder.
TEST_F(MapCatalogueTest, EntriesOfFilesGoneAreDropped) {
    for (const char* name : {"a.map", "b.map", "sub/c.map"})
        WriteMap(dir, std::string("maps/") + name, name, "ace.jpg");
    (void)Load(dir.file("maps"), catalogue);
    fs::remove(dir.file("maps/b.map"));
    (void)Load(dir.file("maps"), catalogue, TListLoad::TKind::Single);
    AgeCatalogue(catalogue);
    fs::remove(dir.file("maps/a.map")); // gone too, but its entry is still there: nothing may come of it
    const TLoaded loaded = Load(dir.file("maps"), catalogue);
    EXPECT_EQ(loaded.Rows.size(), 1u);
    EXPECT_EQ(loaded.FromCatalogue, 1u);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(catalogue.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM maps", -1, &s, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(s, 0), 1) << "only sub/c.map is left";
    sqlite3_finalize(s);
    sqlite3_close(db);
}

} // namespace
