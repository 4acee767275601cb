/*
 * Checks the commands that copy marked maps into a chosen folder or into their images' folders,
 * and those that copy images next to their maps. Each test writes real files below a temporary
 * directory, lists the maps as rows, runs a command with a RecordingHost and compares the bytes on
 * disk, the log and the questions. Image copying has two stages: checks that yield source and
 * target pairs, then a shell copy that takes the pairs and, after success, rewrites the image line
 * of each map.
 */
#include "operations/PlainCopies.h"

#include "MapRowsFixture.h"
#include "RecordingHost.h"
#include "support/ResultValue.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

namespace {

using namespace testsupport;
using velmora::TMapRows;
namespace fs = std::filesystem;
using Log = std::vector<std::string>;

// Gives repeatable bytes from position and seed: with seed 1, byte 0 is 7 and byte 1 is 31 + 7 =
// 38. The i / 977 term shifts the values as i grows, so the data doesn't simply repeat every 256
// bytes and a misplaced block is likely to show.
std::string Pattern(size_t size, int seed) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 31 + static_cast<size_t>(seed) * 7 + i / 977) & 0xFF);
    return bytes;
}

class PlainCopiesTest : public ::testing::Test {
protected:
    // Holds the full bytes by path, so a rewrite that keeps the size is still noticed.
    std::map<std::string, std::string> Snapshot(const std::vector<std::string>& files) {
        std::map<std::string, std::string> s;
        for (const auto& f : files)
            s[f] = ReadBytes(f);
        return s;
    }
    // Looks only at the paths in the snapshot. A file created since then goes unnoticed here and
    // needs its own fs::exists check.
    void ExpectUnchanged(const std::map<std::string, std::string>& snapshot) {
        for (const auto& [path, bytes] : snapshot)
            EXPECT_EQ(ReadBytes(path), bytes) << path;
    }

    TempDir dir;
    TMapRows rows;
    RecordingHost host;
};

TEST_F(PlainCopiesTest, JustCopyCopiesEveryMarkedFileAsReadIntoTheLayout) {
    dir.write("imgs/a.jpg", "a");
    auto a = WriteMap(dir, "src/one/a.map", "A", dir.file("imgs/a.jpg"));
    auto missing = WriteMap(dir, "src/two/b.map", "B", "nowhere.jpg");
    auto unmarked = WriteMap(dir, "src/two/c.map", "C", dir.file("imgs/a.jpg"));
    AddRow(rows, a);
    AddRow(rows, missing, true); // not correct, copied all the same
    AddRow(rows, unmarked, false);
    // This file is replaced although the host would answer No to a question, and it accounts for
    // the rewritten count of 1.
    dir.write("out/two/b.map", "old");
    // One queued answer serves one folder dialog. The subfolder of src survives in the target:
    // src/one/a.map lands at out/one/a.map.
    host.Folders.push_back(dir.file("out"));
    std::string currentDir;

    EXPECT_TRUE(velmora::JustCopy(rows, currentDir, host).ok());

    // The copy is compared with the source's lines rejoined by CrLfText, not with its raw bytes,
    // so the line ends may differ from the source.
    EXPECT_EQ(ReadBytes(dir.file("out/one/a.map")), CrLfText(TextLines(ReadBytes(a))));
    EXPECT_EQ(ReadBytes(dir.file("out/two/b.map")), CrLfText(TextLines(ReadBytes(missing))));
    EXPECT_FALSE(fs::exists(dir.file("out/two/c.map")));
    EXPECT_EQ(host.Lines, (Log{dir.file("out/one/a.map") + " - ok", dir.file("out/two/b.map") + " - ok",
                               "Maps copied: 2", "Files rewriten: 1"}));
    EXPECT_EQ(host.FolderCaptions, Log{"Where to copy map files"});
    // The chosen folder is handed back through currentDir, which went in empty.
    EXPECT_EQ(currentDir, dir.file("out"));

    // A new host has no folder queued, so its dialog returns nullopt. Cancelling is still a
    // success, and both totals are still logged, as zero.
    host = RecordingHost(); // cancelled
    EXPECT_TRUE(velmora::JustCopy(rows, currentDir, host).ok());
    EXPECT_EQ(host.Lines, (Log{"Maps copied: 0", "Files rewriten: 0"}));
}

TEST_F(PlainCopiesTest, CopiesToImageFoldersOnlyForImagesFoundAtTheirPath) {
    dir.write("imgs/a.jpg", "a");
    dir.write("src/near.jpg", "n");
    auto a = WriteMap(dir, "src/a.map", "A", dir.file("imgs/a.jpg"));
    // The named path doesn't exist, though near.jpg lies beside the map. Such a map doesn't stop
    // the command, but it names no existing image folder to copy to and so gets no copy.
    auto near = WriteMap(dir, "src/near.map", "Near", "X:\\gone\\near.jpg");
    auto a2 = WriteMap(dir, "other/a.map", "A2", dir.file("imgs/a.jpg")); // same name, same image folder
    AddRow(rows, a);
    AddRow(rows, near);
    AddRow(rows, a2);
    auto sources = Snapshot({a, near, a2});
    velmora::TDirList dirsInUse;

    EXPECT_EQ(Ok(velmora::CopyToImagesAndGo(rows, dirsInUse, host, {dir.str()})),
              velmora::TListUpdate::ListReplaced);

    // The second copy replaced the first and counts as rewritten.
    EXPECT_EQ(ReadBytes(dir.file("imgs/a.map")), CrLfText(TextLines(sources[a2])));
    // On a POSIX system a backslash is an ordinary character in a name, so this looks for a folder
    // literally called X:\gone below the test directory.
    EXPECT_FALSE(fs::exists(dir.file("X:\\gone/near.map")));
    ExpectUnchanged(sources);
    // The list no longer holds the three source maps. It has two rows, matching the two copies
    // made, although both copies went to the same path.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->Data.MapFileName, dir.file("imgs/a.map"));
    EXPECT_EQ(host.Lines,
              (Log{dir.file("imgs/a.map") + " - ok", dir.file("imgs/a.map") + " - ok", "Maps proceeded: 2",
                   "Files rewriten: 1", "", "Maps loaded: 2", "Directories with maps: 1"}));

    // A marked map that is not correct stops both endings before anything is written.
    TMapRows others;
    AddRow(others, WriteMap(dir, "bad/bad.map", "Bad", "missing.jpg"), true);
    host = RecordingHost();
    EXPECT_EQ(Ok(velmora::CopyToImagesAndGo(others, dirsInUse, host, {dir.str()})),
              velmora::TListUpdate::None);
    // Stopping is reported as success, with the reason only in the log. Both endings write to the
    // same host, so the pair of lines is expected twice.
    EXPECT_TRUE(velmora::CopyToImagesAndStay(others, host, {dir.str()}).ok());
    const std::string named = dir.file("bad/bad.map") + " - not correct: its image is not found";
    EXPECT_EQ(host.Lines, (Log{"Some of marked maps are not correct. Stopped.", named,
                               "Some of marked maps are not correct. Stopped.", named}));
    EXPECT_EQ(others.size(), 1u);

    // An image folder outside the folders being processed gets a copy only with the user's word.
    TMapRows third;
    AddRow(third, WriteMap(dir, "third/t.map", "T", dir.file("imgs/a.jpg")), true);
    host = RecordingHost();
    std::vector<std::string> copies;
    // Only the folder third counts as being processed, so imgs/t.map lies outside it and a
    // question is asked. The host answers No by default, which gives false and leaves the file
    // unwritten.
    EXPECT_FALSE(Ok(velmora::CopyMapsToImageDirs(third, copies, host, {dir.file("third")})));
    EXPECT_EQ(host.Questions,
              Log{"These copies would be written outside the folders being processed. Write them?\n" +
                  dir.file("imgs/t.map")});
    EXPECT_FALSE(fs::exists(dir.file("imgs/t.map")));
}

TEST_F(PlainCopiesTest, ImageCopyRefusesBeforeCopyingAnything) {
    dir.write("imgs/x.jpg", "x");
    dir.write("imgs2/x.jpg", "another x");
    struct MapEntry {
        std::string rel, imageLine;
    };
    // The accepted flag says whether the copy callback must run; CopyImages has to return ok
    // either way, because a refusal is not an error. Files in existingTargets are created before
    // the run, and a non-empty list also means that exactly one question is expected.
    struct Case {
        const char* name;
        std::vector<MapEntry> maps;
        std::vector<std::string> existingTargets;
        Log log; // after the pair lines: the line that stops, then "<file> - <reason>" naming what stopped it
        bool accepted;
    } cases[] = {
        {"not correct",
         {{"m1/a.map", "missing.jpg"}},
         {},
         {"Some of marked maps are not correct. Stopped.", "@m1/a.map - not correct: its image is not found"},
         false},
        {"image already in the map's folder",
         {{"m2/b.map", dir.file("imgs/x.jpg")}, {"m1/a.map", "own.jpg"}},
         {},
         {"Some of marked maps have already map and image files in the same directory. Stopped.",
          "@m1/a.map - its image is already in its folder"},
         false},
        {"two maps in one folder whose images share a name",
         {{"m1/a.map", dir.file("imgs/x.jpg")}, {"m1/b.map", dir.file("imgs2/x.jpg")}},
         {},
         {"Output files list has duplicates. Stopped.", "@m1/x.jpg - two marked maps would get this image"},
         false},
        {"two maps naming one image",
         {{"m1/a.map", dir.file("imgs/x.jpg")}, {"m2/b.map", dir.file("imgs/x.jpg")}},
         {},
         {"Input files list has duplicates. Stopped.",
          dir.file("imgs/x.jpg") + " - two marked maps name this image"},
         false},
        {"same image name in two folders",
         {{"m1/a.map", dir.file("imgs/x.jpg")}, {"m2/b.map", dir.file("imgs2/x.jpg")}},
         {},
         {},
         true},
        {"targets exist, the answer is No",
         {{"m1/a.map", dir.file("imgs/x.jpg")}, {"m2/b.map", dir.file("imgs2/x.jpg")}},
         {"m1/x.jpg", "m2/x.jpg"},
         {},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The maps get a new directory per case, so targets left by one case can't trigger the
        // question in the next. The source images in dir are shared.
        TempDir maps;
        TMapRows list;
        for (const auto& m : c.maps) {
            // A bare image name is an image lying next to its map.
            if (m.imageLine.find('/') == std::string::npos && m.imageLine != "missing.jpg")
                maps.write((fs::path(m.rel).parent_path() / m.imageLine).string(), "own");
            AddRow(list, WriteMap(maps, m.rel, "N", m.imageLine), true);
        }
        for (const auto& t : c.existingTargets)
            maps.write(t, "old target");
        host = RecordingHost();
        bool called = false;
        // Both temporary directories are passed as folders being processed. No image counts as
        // lying outside, which leaves existing targets as the one subject for a question.
        EXPECT_TRUE(velmora::CopyImages(list, host,
                                        [&](const velmora::TImageCopyPairs& pairs) -> platform::Result<void> {
                                            // The callback copies nothing. It records that the
                                            // checks were passed and that there is one pair per
                                            // map.
                                            called = true;
                                            EXPECT_EQ(pairs.Sources.size(), c.maps.size());
                                            return {};
                                        },
                                        {maps.str(), dir.str()})
                        .ok());
        EXPECT_EQ(called, c.accepted);
        // Compares only the end of the log, since pair lines may come before it: with 5 lines
        // logged and 2 expected, the last 2 are taken. The std::min keeps the start inside the
        // vector when fewer lines were logged. An empty expectation gives an empty tail, so the
        // log is then not checked.
        Log tail(host.Lines.end() - static_cast<long>(std::min(host.Lines.size(), c.log.size())),
                 host.Lines.end());
        Log expected = c.log;
        // A leading @ marks a path below this case's own directory, which is known only inside the
        // loop. The whole rest of the line goes through maps.file, which works because the path
        // comes first in it.
        for (auto& line : expected)
            if (line.starts_with("@"))
                line = maps.file(line.substr(1));
        EXPECT_EQ(tail, expected);
        // Two existing targets still lead to a single question, with the count in its text.
        EXPECT_EQ(host.Questions.size(), c.existingTargets.empty() ? 0u : 1u);
        if (!c.existingTargets.empty()) {
            EXPECT_EQ(host.Questions[0], "2 file(s) will be rewriten. Continue?");
        }
        for (const auto& t : c.existingTargets)
            EXPECT_EQ(ReadBytes(maps.file(t)), "old target");
    }
}

TEST_F(PlainCopiesTest, ImageCopyActsOnlyOnRegularFilesAndAsksForImagesOutside) {
    TempDir outside;
    // The link made further down points at this file. A copy that wrote through the link would
    // change these bytes, which the last check would show.
    const std::string secret = outside.write("secret", "not to be replaced");
    dir.write("imgs/x.jpg", "image x");
    dir.write("imgs/y.jpg", "image y");
    const std::string a = WriteMap(dir, "m1/a.map", "A", dir.file("imgs/x.jpg"));
    const std::string b = WriteMap(dir, "m2/b.map", "B", dir.file("imgs/y.jpg"));
    TMapRows list;
    AddRow(list, a, true);
    AddRow(list, b, true);
    // Returns whether the checks let the copy begin. Each run gets a new host, so its lines and
    // questions are its own, and the callback writes nothing, so later runs find the same files.
    const auto run = [&](const std::vector<std::string>& folders) {
        host = RecordingHost();
        bool called = false;
        EXPECT_TRUE(velmora::CopyImages(
                        list, host,
                        [&](const velmora::TImageCopyPairs&) -> platform::Result<void> {
                            called = true;
                            return {};
                        },
                        folders)
                        .ok());
        return called;
    };

    // The images lie outside the maps' folders: one question lists them; No stops the copy.
    EXPECT_FALSE(run({}));
    EXPECT_EQ(host.Questions, Log{"These image files lie outside the folders being processed. Copy them?\n" +
                                  dir.file("imgs/x.jpg") + "\n" + dir.file("imgs/y.jpg")});
    EXPECT_EQ(host.Lines.back(), dir.file("imgs/y.jpg") + " - lies outside the folders being processed");
    // With the common parent directory listed, both images lie inside and the copy begins without
    // a question.
    EXPECT_TRUE(run({dir.str()}));
    EXPECT_TRUE(host.Questions.empty());

    // A target that is a link to a file elsewhere is never replaced, whatever the answers.
    fs::create_symlink(secret, dir.file("m1/x.jpg"));
    // The same folders were accepted a moment ago, so the link alone causes this refusal.
    EXPECT_FALSE(run({dir.str()}));
    EXPECT_EQ(host.Lines.back(),
              dir.file("m1/x.jpg") + " - exists and is not a regular file; it is not replaced");
    // Removes the link itself, not the file it points to. Left in place, it could stop the next
    // run before the source is looked at.
    fs::remove(dir.file("m1/x.jpg"));
    // A source that is no regular file is not read.
    fs::remove(dir.file("imgs/y.jpg"));
    // Opening a FIFO for reading normally blocks until a writer appears, so code that opened the
    // source without checking its type could hang here.
    ASSERT_EQ(::mkfifo(dir.file("imgs/y.jpg").c_str(), 0644), 0);
    EXPECT_FALSE(run({dir.str()}));
    EXPECT_EQ(host.Lines.back(), dir.file("imgs/y.jpg") + " - not a regular file");
    EXPECT_EQ(ReadBytes(secret), "not to be replaced");
}

// A follower that cancels as soon as the copy has begun, as a user clicking Cancel would.
struct CancellingFollower : velmora::IShellCopyFollower {
    // Calling Cancel doesn't mean the copy has ended, so the loop holds Follow back until Finished
    // says so.
    void Follow(velmora::TShellFileCopy& copy) override {
        copy.Cancel();
        while (!copy.Finished())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
};

// Follows like the progress window: watches the figures until the copy ends.
struct WatchingFollower : velmora::IShellCopyFollower {
    std::vector<velmora::TShellFileCopy::TProgress> seen;
    void Follow(velmora::TShellFileCopy& copy) override {
        while (!copy.Finished()) {
            seen.push_back(copy.Progress());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The copy can end after the last sample in the loop, which would leave figures short of
        // the total. This final sample catches the end state and also keeps seen from being empty
        // when the copy finishes before the first check.
        seen.push_back(copy.Progress());
    }
};

// Runs the checking stage in SetUp, so each test starts at the shell copy with pairs ready. Three
// images of very different sizes belong to maps in two folders.
class ImageCopyByShellTest : public PlainCopiesTest {
protected:
    void SetUp() override {
        images = {{"far/n1.jpg", Pattern(12 * 1024 * 1024, 1)},
                  {"far/n2.png", Pattern(3000, 2)},
                  {"far2/s1.jpg", Pattern(10, 3)}};
        for (const auto& [rel, bytes] : images)
            dir.write(rel, bytes);
        maps = {WriteMap(dir, "north/n1.map", "N1", dir.file("far/n1.jpg")),
                WriteMap(dir, "north/n2.map", "N2", dir.file("far/n2.png")),
                WriteMap(dir, "south/s1.map", "S1", dir.file("far2/s1.jpg"))};
        for (const auto& m : maps)
            AddRow(rows, m);
        // Taken before any copy, as the reference both for maps that must stay untouched and for
        // those in which one line may change.
        before = Snapshot(maps);
        auto pairs = velmora::PrepareImageCopy(rows, host, {dir.str()});
        // A failed assertion leaves SetUp here, before the result is dereferenced, and the test
        // body is then skipped.
        ASSERT_TRUE(pairs);
        // The local variable hides the member of the same name, hence this->.
        this->pairs = *pairs;
        // Drops what the checking stage logged, so the tests can compare the log of the copy from
        // its first line.
        host.Lines.clear();
    }

    std::vector<std::pair<std::string, std::string>> images;
    std::vector<std::string> maps;
    std::map<std::string, std::string> before;
    velmora::TImageCopyPairs pairs;
};

TEST_F(ImageCopyByShellTest, CopiesEveryImageNextToItsMapThenCutsTheImageDirectory) {
    WatchingFollower follower;
    Ok(velmora::CopyImagesByShell(rows, pairs, host, &follower));

    EXPECT_EQ(host.Lines,
              (Log{"Copying 3 files...", maps[0] + " - image path removed", maps[1] + " - image path removed",
                   maps[2] + " - image path removed", "3 files copied."}));
    EXPECT_EQ(ReadBytes(dir.file("north/n1.jpg")), images[0].second);
    EXPECT_EQ(ReadBytes(dir.file("north/n2.png")), images[1].second);
    EXPECT_EQ(ReadBytes(dir.file("south/s1.jpg")), images[2].second);
    const char* names[] = {"n1.jpg", "n2.png", "s1.jpg"};
    for (size_t i = 0; i < maps.size(); ++i) {
        auto lines = TextLines(before[maps[i]]);
        // Index 2 is the image line. It shrinks from a full path to a bare name such as n1.jpg,
        // and every other line must stay the same.
        lines[2] = names[i];
        EXPECT_EQ(ReadBytes(maps[i]), CrLfText(lines));
        // The row in memory has to follow the file: its image now counts as near, and the row
        // stays ticked.
        EXPECT_EQ(rows[i]->Texts[mapfiles::colImageNear], "yes");
        EXPECT_TRUE(rows[i]->Checked);
    }
    ASSERT_FALSE(follower.seen.empty());
    const auto& last = follower.seen.back();
    EXPECT_EQ(last.FilesDone, 3);
    EXPECT_EQ(last.BytesDone, last.BytesTotal);
    // The three sizes add up to 12582912 + 3000 + 10 = 12585922 bytes.
    EXPECT_EQ(last.BytesTotal, static_cast<int64_t>(12 * 1024 * 1024 + 3010));
}

TEST_F(ImageCopyByShellTest, ACancelOrAFailureChangesNoMapFile) {
    struct Case {
        const char* name;
        std::function<void()> prepare;
        bool cancel;
        // A cancel logs just the opening and closing lines, which makes 2; a failure adds one line
        // naming the file, which makes 3.
        size_t logLines;
    } cases[] = {
        {"cancelled", [] {}, true, 2},
        // A folder stands where the second image should go.
        {"a target cannot be written", [&] { fs::create_directories(dir.file("north/n2.png")); }, false, 3},
    };
    // The order of the cases matters: the folder made for the second one stays on disk and would
    // get in the way of the cancelled run. The pairs from SetUp serve both, since neither run may
    // change a map.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        host = RecordingHost();
        CancellingFollower cancelling;
        Ok(velmora::CopyImagesByShell(rows, pairs, host, c.cancel ? &cancelling : nullptr));
        ASSERT_EQ(host.Lines.size(), c.logLines);
        EXPECT_EQ(host.Lines.front(), "Copying 3 files...");
        EXPECT_EQ(host.Lines.back(), "Task was not finished. Map files was not changed.");
        if (!c.cancel) {
            EXPECT_NE(host.Lines[1].find("north/n2.png - Error "), std::string::npos) << host.Lines[1];
        }
        ExpectUnchanged(before);
        // The last image must be absent in both cases, so an error on the second file leaves no
        // copy of the third behind.
        EXPECT_FALSE(fs::exists(dir.file("south/s1.jpg")));
        // Serves both cases: the obstructing folder is still a folder, and a cancelled copy leaves
        // no partial file.
        EXPECT_TRUE(fs::is_directory(dir.file("north/n2.png")) || !fs::exists(dir.file("north/n2.png")));
    }
}

} // namespace
