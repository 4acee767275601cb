// velmora-cli on collections that make it refuse, killed in the middle of a rename, run twice at once:
// no map is damaged, nothing is written outside, and no failure ends with exit code 0.

#include "RunProgram.h"
#include "operations/MapBytes.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace testsupport;
namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

namespace {

// Every file below dir with its bytes (links as "-> target").
std::map<std::string, std::string> Snapshot(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        if (e.is_symlink())
            files[e.path().string()] = "-> " + fs::read_symlink(e.path()).string();
        else if (e.is_regular_file())
            files[e.path().string()] = ReadBytes(e.path().string());
        else if (e.is_directory())
            files[e.path().string()] = "(folder)";
    }
    return files;
}

std::string MapAt(const TempDir& dir, const std::string& rel, const std::string& name,
                  const std::string& image) {
    return WriteMap(dir, rel, name, image);
}

} // namespace

TEST(VelmoraCliRefusals, EveryCommandThatRefusesExitsOneNamingTheMap) {
    struct Case {
        const char* name;
        std::function<void(TempDir&)> make; // the collection lies in "c"; "outside" is beside it
        Lines args;                         // "@" stands for a path below the test folder
        std::string named;                  // the file standard error must name ("@..." as above)
    } cases[] = {
        {"list, a map that cannot be read",
         [](TempDir& d) { d.write("c/empty.map", ""); },
         {"list", "@c"},
         "@c/empty.map"},
        {"check, a map that cannot be read",
         [](TempDir& d) { d.write("c/empty.map", ""); },
         {"check", "size", "@c"},
         "@c/empty.map"},
        {"edit, a read-only map",
         [](TempDir& d) {
             d.write("c/a.jpg", "img");
             ::chmod(MapAt(d, "c/a.map", "A", "a.jpg").c_str(), 0444);
         },
         {"edit", "exclude-mm", "@c"},
         "@c/a.map"},
        {"edit, a map linked to a file outside",
         [](TempDir& d) {
             d.write("c/a.jpg", "img");
             fs::create_symlink(MapAt(d, "outside/a.map", "A", d.file("c/a.jpg")), d.file("c/a.map"));
         },
         {"edit", "include-mm", "@c"},
         "@c/a.map"},
        {"edit, unsafe without yes",
         [](TempDir& d) {
             d.write("c/x/a.jpg", "img");
             MapAt(d, "c/a.map", "A", d.file("c/x/a.jpg"));
         },
         {"edit", "remove-image-path", "--unsafe", "@c"},
         ""},
        {"remove-ext, a read-only map",
         [](TempDir& d) {
             d.write("c/a.jpg", "img");
             ::chmod(MapAt(d, "c/a.map", "A.tif", "a.jpg").c_str(), 0444);
         },
         {"remove-ext", "@c"},
         "@c/a.map"},
        {"copy functional, a map whose image is missing",
         [](TempDir& d) { MapAt(d, "c/a.map", "A", "missing.jpg"); },
         {"copy", "functional", "--to", "@out", "@c"},
         "@c/a.map"},
        {"copy flat, two maps of one file name",
         [](TempDir& d) {
             d.write("c/1/a.jpg", "img");
             d.write("c/2/a.jpg", "img");
             MapAt(d, "c/1/a.map", "A", "a.jpg");
             MapAt(d, "c/2/a.map", "B", "a.jpg");
         },
         {"copy", "flat", "--to", "@out", "@c/1", "@c/2"},
         "@c/2/a.map"},
        {"copy plain into the source folder",
         [](TempDir& d) {
             d.write("c/a.jpg", "img");
             MapAt(d, "c/a.map", "A", "a.jpg");
         },
         {"copy", "plain", "--to", "@c", "@c"},
         "@c/a.map"},
        {"copy functional into a folder inside the source",
         [](TempDir& d) {
             d.write("c/a.jpg", "img");
             MapAt(d, "c/a.map", "A", "a.jpg");
         },
         {"copy", "functional", "--to", "@c/sub", "@c"},
         "@c/a.map"},
        {"copy to-image-dirs, a map whose image is missing",
         [](TempDir& d) { MapAt(d, "c/a.map", "A", "missing.jpg"); },
         {"copy", "to-image-dirs", "@c"},
         "@c/a.map"},
        {"copy images, the image already beside the map",
         [](TempDir& d) {
             d.write("c/a.jpg", "img");
             MapAt(d, "c/a.map", "A", "a.jpg");
         },
         {"copy", "images", "@c"},
         "@c/a.map"},
        {"copy images, a link where the image would go",
         [](TempDir& d) {
             d.write("c/img/a.jpg", "img");
             MapAt(d, "c/a.map", "A", d.file("c/img/a.jpg"));
             fs::create_symlink(d.write("outside/passwd", "keep"), d.file("c/a.jpg"));
         },
         {"copy", "images", "--yes", "--recursive", "@c"},
         "@c/a.jpg"},
        {"copy images, an image outside without consent",
         [](TempDir& d) {
             d.write("outside/a.jpg", "img");
             MapAt(d, "c/a.map", "A", d.file("outside/a.jpg"));
         },
         {"copy", "images", "@c"},
         "@outside/a.jpg"},
        {"rename, a name that is empty",
         [](TempDir& d) {
             d.write("c/a.jpg", "img");
             MapAt(d, "c/a.map", "", "a.jpg");
         },
         {"rename", "--by-map-name", "@c"},
         "@c/a.map"},
        {"rename, an image that is a link to a file outside",
         [](TempDir& d) {
             fs::create_directories(d.file("c"));
             fs::create_symlink(d.write("outside/passwd", "keep"), d.file("c/a.jpg"));
             MapAt(d, "c/a.map", "Sheet", "a.jpg");
         },
         {"rename", "--by-map-name", "@c"},
         "@c/a.map"},
        {"rename, an image outside without consent",
         [](TempDir& d) {
             d.write("outside/etc-passwd", "keep");
             MapAt(d, "c/a.map", "Sheet", d.file("outside/etc-passwd"));
         },
         {"rename", "--by-map-name", "@c"},
         "@outside/etc-passwd"},
        // A path that only looks inside: its text starts with the collection, the system leads it out.
        {"rename, an image line that climbs out with ..",
         [](TempDir& d) {
             d.write("outside/secret.png", "canary");
             MapAt(d, "c/a.map", "Sheet", d.file("c") + "/../outside/secret.png");
         },
         {"rename", "--by-map-name", "@c"},
         "secret.png"},
        {"rename, an image line that climbs out with ./..",
         [](TempDir& d) {
             d.write("outside/secret.png", "canary");
             MapAt(d, "c/a.map", "Sheet", d.file("c") + "/./../outside/secret.png");
         },
         {"rename", "--by-map-name", "@c"},
         "secret.png"},
        {"rename, an image line through a link to a folder outside",
         [](TempDir& d) {
             d.write("outside/secret.png", "canary");
             fs::create_directories(d.file("c"));
             fs::create_directory_symlink(d.file("outside"), d.file("c/lnk"));
             MapAt(d, "c/a.map", "Sheet", d.file("c/lnk/secret.png"));
         },
         {"rename", "--by-map-name", "@c"},
         "secret.png"},
        {"copy to-image-dirs, an image line that climbs out with //..",
         [](TempDir& d) {
             d.write("outside/secret.png", "canary");
             MapAt(d, "c/a.map", "Sheet", d.file("c") + "//../outside/secret.png");
         },
         {"copy", "to-image-dirs", "@c"},
         "outside/a.map"},
        {"copy images, an image line that climbs out with ..",
         [](TempDir& d) {
             d.write("outside/shadow.png", "secret");
             fs::create_directories(d.file("c/sub"));
             MapAt(d, "c/sub/a.map", "Sheet", d.file("c") + "/../outside/shadow.png");
         },
         {"copy", "images", "--yes", "--recursive", "@c"},
         "shadow.png"},
        {"copy images, an image line through a link to a folder outside",
         [](TempDir& d) {
             d.write("outside/shadow.png", "secret");
             fs::create_directories(d.file("c/sub"));
             fs::create_directory_symlink(d.file("outside"), d.file("c/lnk"));
             MapAt(d, "c/sub/a.map", "Sheet", d.file("c/lnk/shadow.png"));
         },
         {"copy", "images", "--yes", "--recursive", "@c"},
         "shadow.png"},
        {"rename, not unique",
         [](TempDir& d) {
             d.write("c/a.jpg", "img");
             d.write("c/b.jpg", "img");
             MapAt(d, "c/a.map", "Same", "a.jpg");
             MapAt(d, "c/b.map", "same", "b.jpg");
         },
         {"rename", "--by-map-name", "@c"},
         "@c/"},
        {"rename, a new name that is taken",
         [](TempDir& d) {
             d.write("c/a.jpg", "img");
             d.write("c/Taken.map", "another file");
             MapAt(d, "c/a.map", "Taken", "a.jpg");
         },
         {"rename", "--by-map-name", "@c"},
         "@c/a.map"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir d;
        c.make(d);
        const auto at = [&](const std::string& s) { return s.starts_with("@") ? d.file(s.substr(1)) : s; };
        Lines args;
        for (const auto& a : c.args)
            args.push_back(at(a));
        const auto before = Snapshot(d.str());
        auto r = RunProgram("velmora-cli", args);
        EXPECT_EQ(r.ExitCode, 1) << r.Out << r.Err;
        if (!c.named.empty()) {
            EXPECT_NE(r.Err.find(at(c.named)), std::string::npos) << r.Err;
        }
        // Nothing that was there changed, and nothing new is there: not even the destination folder.
        auto after = Snapshot(d.str());
        for (const auto& [path, bytes] : before)
            EXPECT_EQ(after[path], bytes) << path;
        for (const auto& [path, bytes] : after)
            EXPECT_TRUE(before.count(path)) << "written: " << path;
    }
}

// c/Demo1.map finds its image but has no IWH line: every command that writes leaves it and its image as they
// were, writes nothing under its name, names it on standard error and exits 1, while it does its work on
// c/a.map beside it. Images lie in c itself, or in img for the copies that need them elsewhere.
TEST(VelmoraCliSafety, EveryWriteCommandLeavesAMapThatFailedToLoadAlone) {
    struct Case {
        const char* name;
        bool imagesElsewhere;
        Lines args;      // "@" stands for a path below the test folder
        std::string out; // a line that shows c/a.map was done ("@..." as above)
    } cases[] = {
        {"edit remove-image-path", false, {"edit", "remove-image-path", "@c"}, "@c/a.map - saved"},
        {"edit remove-image-path --unsafe",
         false,
         {"edit", "remove-image-path", "--unsafe", "--yes", "@c"},
         "@c/a.map - saved"},
        {"edit include-mm", false, {"edit", "include-mm", "@c"}, "@c/a.map - saved"},
        {"edit exclude-mm", false, {"edit", "exclude-mm", "@c"}, "@c/a.map - saved"},
        {"edit default-borders", false, {"edit", "default-borders", "@c"}, "@c/a.map - saved"},
#ifdef VELMORA_HAVE_GEO
        {"edit resave", false, {"edit", "resave", "@c"}, "@c/a.map - corners computed, saved"},
#endif
        {"remove-ext", false, {"remove-ext", "@c"}, "@c/a.map - saved"},
        {"rename", false, {"rename", "--by-map-name", "@c"}, "@c/a.map - Ok."},
        {"copy functional", false, {"copy", "functional", "--to", "@out", "@c"}, "@out/a.map - ok"},
        {"copy flat", false, {"copy", "flat", "--to", "@out", "@c"}, "@out/a.map - ok"},
        {"copy plain", false, {"copy", "plain", "--to", "@out", "@c"}, "@out/a.map - ok"},
        {"copy to-image-dirs", true, {"copy", "to-image-dirs", "--outside-images", "@c"}, "@img/a.map - ok"},
        {"copy images", true, {"copy", "images", "--outside-images", "@c"}, "@c/a.map - image path removed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir d;
        const std::string images = c.imagesElsewhere ? "img/" : "c/";
        const std::string failed =
            WriteMap(d, "c/Demo1.map", "Demo1.tif",
                     d.write(images + "Demo1.bmp", FixtureBytes("gt-ozi/Demo1.bmp")), "gt-ozi/Demo1.map");
        MapAt(d, "c/a.map", "a.tif", d.write(images + "a.jpg", FixtureBytes("gt-ozi/ace.jpg")));
        const auto at = [&](const std::string& s) { return s.starts_with("@") ? d.file(s.substr(1)) : s; };
        Lines args;
        for (const auto& a : c.args)
            args.push_back(at(a));
        auto demo = [&] {
            std::map<std::string, std::string> files;
            for (const auto& [path, bytes] : Snapshot(d.str()))
                if (fs::path(path).filename().string().starts_with("Demo1"))
                    files[path] = bytes;
            return files;
        };
        const auto before = demo();

        auto r = RunProgram("velmora-cli", args);
        EXPECT_EQ(r.ExitCode, 1) << r.Out << r.Err;
        EXPECT_NE(r.Err.find(failed + ": no \"IWH\" line with a value"), std::string::npos) << r.Err;
        EXPECT_EQ(demo(), before);
        const auto out = r.OutLines();
        EXPECT_NE(std::find(out.begin(), out.end(), at(c.out)), out.end()) << r.Out;
    }
}

TEST(VelmoraCliSafety, RelativeFoldersAreTakenFromWhereTheCommandRuns) {
    TempDir d;
    d.write("R/m1/one.jpg", "1");
    d.write("R/c1/m2/two.jpg", "2");
    const std::string one = MapAt(d, "R/m1/one.map", "One", "one.jpg");
    const std::string two = MapAt(d, "R/c1/m2/two.map", "Two", "two.jpg");
    fs::create_directories(d.file("R/c1/c2"));
    const auto oneBytes = ReadBytes(one), twoBytes = ReadBytes(two);
    const auto cwd = fs::current_path();
    fs::current_path(d.file("R/c1/c2"));
    auto r = RunProgram("velmora-cli", {"copy", "functional", "--to", "../../dest", "../../m1", "../m2"});
    fs::current_path(cwd);
    const std::string root = fs::canonical(d.path()).string();
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.CommandLines(), (Lines{root + "/R/dest/m1/one.map - ok", root + "/R/dest/c1/m2/two.map - ok",
                                       "Maps proceeded: 2", "Files rewriten: 0"}));
    EXPECT_EQ(TextLines(ReadBytes(d.file("R/dest/m1/one.map")))[2], root + "/R/m1/one.jpg");
    EXPECT_EQ(ReadBytes(one), oneBytes);
    EXPECT_EQ(ReadBytes(two), twoBytes);
}

TEST(VelmoraCliSafety, ListKeepsEveryMapOnOneLine) {
    TempDir d;
    d.write("c/a.jpg", "img");
    MapAt(d, "c/line\nbreak.map", "Tab\there", "a.jpg");
    auto r = RunProgram("velmora-cli", {"list", d.file("c")});
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    const auto lines = r.OutLines();
    ASSERT_EQ(lines.size(), 2u) << r.Out;
    EXPECT_NE(lines[1].find("line\\nbreak.map\tTab\\there\t"), std::string::npos) << lines[1];
}

// Two edits of the same maps at once: the second waits for the first, and both changes are in every map.
TEST(VelmoraCliSafety, TwoEditsOfOneFolderAtOnceLoseNothing) {
    TempDir d;
    for (int i = 0; i < 100; ++i) {
        d.write("c/" + std::to_string(i) + ".jpg", "img");
        MapAt(d, "c/" + std::to_string(i) + ".map", "M.tif", std::to_string(i) + ".jpg");
    }
    ProgramResult a, b;
    std::thread first([&] { a = RunProgram("velmora-cli", {"edit", "exclude-mm", d.file("c")}); });
    std::thread second([&] { b = RunProgram("velmora-cli", {"remove-ext", d.file("c")}); });
    first.join();
    second.join();
    EXPECT_EQ(a.ExitCode, 0) << a.Err;
    EXPECT_EQ(b.ExitCode, 0) << b.Err;
    for (int i = 0; i < 100; ++i) {
        const auto lines = TextLines(ReadBytes(d.file("c/" + std::to_string(i) + ".map")));
        EXPECT_EQ(lines.at(1), "M") << i;
        EXPECT_NE(std::find(lines.begin(), lines.end(), "MM0,No"), lines.end()) << i;
    }
}

// One folder given under several spellings is one folder: locked once (no run waits on its own lock) and
// each map changed once.
TEST(VelmoraCliSafety, OneFolderUnderSeveralSpellingsIsProcessedOnce) {
    TempDir d;
    d.write("c/a.jpg", "img");
    const std::string map = MapAt(d, "c/a.map", "Sheet.tif.tif", "a.jpg");
    fs::create_directory_symlink(d.file("c"), d.file("link"));
    for (const Lines& args : {Lines{"remove-ext", d.file("c"), d.file("link"), d.file("c") + "/."},
                              Lines{"rename", "--by-map-name", d.file("c"), d.file("link")}}) {
        SCOPED_TRACE(args.front());
        const auto r = RunProgram("velmora-cli", args);
        EXPECT_EQ(r.ExitCode, 0) << r.Out << r.Err;
        EXPECT_NE(r.Out.find("Maps proceeded: 1"), std::string::npos) << r.Out;
    }
    const auto lines = TextLines(ReadBytes(d.file("c/Sheet.tif.map")));
    EXPECT_EQ(lines.at(1), "Sheet.tif");

    // An image line may name the folder under any spelling given, whichever came first.
    TempDir e;
    e.write("c/b.jpg", "img");
    MapAt(e, "c/b.map", "Second", e.file("c/b.jpg"));
    fs::create_directory_symlink(e.file("c"), e.file("link"));
    const auto r = RunProgram("velmora-cli", {"rename", "--by-map-name", e.file("link"), e.file("c")});
    EXPECT_EQ(r.ExitCode, 0) << r.Out << r.Err;
    EXPECT_TRUE(fs::exists(e.file("c/Second.jpg"))) << r.Out;
}

// A map file that is a link to a map outside the folders, or one shown from elsewhere when the list was
// read, is never copied: its lines are not the collection's.
TEST(VelmoraCliSafety, AMapLinkedFromOutsideIsNeverCopied) {
    for (const Lines& kind : {Lines{"plain", "--to"}, Lines{"functional", "--to"}, Lines{"flat", "--to"}}) {
        SCOPED_TRACE(kind.front());
        TempDir d;
        d.write("out/a.jpg", "img");
        const std::string outside = MapAt(d, "out/v.map", "SECRET", d.file("out/a.jpg"));
        fs::create_directories(d.file("c"));
        fs::create_symlink(outside, d.file("c/v.map"));
        const auto r = RunProgram("velmora-cli", {"copy", kind[0], kind[1], d.file("dest"), d.file("c")});
        EXPECT_EQ(r.ExitCode, 1) << r.Out << r.Err;
        EXPECT_NE(r.Err.find(d.file("c/v.map")), std::string::npos) << r.Err;
        if (!fs::exists(d.file("dest")))
            continue;
        for (const auto& e : fs::recursive_directory_iterator(d.file("dest"))) {
            EXPECT_EQ(ReadBytes(e.path().string()).find("SECRET"), std::string::npos) << e.path();
        }
    }
}

// A folder that another process holds is waited for at most --wait seconds; the run then names the
// holder, changes nothing and exits 1.
TEST(VelmoraCliSafety, AFolderHeldByAnotherProcessIsWaitedForAtMostWaitSeconds) {
    TempDir d;
    d.write("c/a.jpg", "img");
    const std::string map = MapAt(d, "c/a.map", "A", "a.jpg");
    const std::string before = ReadBytes(map);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        ::setpgid(0, 0); // flock's child, the sleep, goes with the group
        ::execlp("flock", "flock", d.file("c").c_str(), "sleep", "60", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Until flock holds the folder the edit may simply run: wait for the holder to show in /proc/locks.
    for (int i = 0;
         i < 200 && ReadBytes("/proc/locks").find(" " + std::to_string(holder) + " ") == std::string::npos;
         ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const auto start = std::chrono::steady_clock::now();
    const auto r = RunProgram("velmora-cli", {"edit", "include-mm", "--wait", "1", d.file("c")});
    const auto waited = std::chrono::steady_clock::now() - start;
    ::kill(-holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    EXPECT_EQ(r.ExitCode, 1) << r.Out << r.Err;
    EXPECT_NE(r.Out.find(d.file("c") + " - held by process " + std::to_string(holder) + " (flock)"),
              std::string::npos)
        << r.Out;
    EXPECT_LT(waited, std::chrono::seconds(20));
    EXPECT_EQ(ReadBytes(map), before);
}

// A rename of 1 000 maps killed at random moments: every map file left names an image that exists, no
// map is lost, and a later run finishes the work. The moments are drawn from the time a whole rename takes
// on this machine, so that a fast machine kills it midway as often as a slow one, and come sooner when a
// rename ends before its kill.
TEST(VelmoraCliSafety, KilledRenamesLeaveNoMapNamingAMissingImage) {
    std::mt19937 random(12345);
    constexpr int Maps = 1000;
    constexpr int KillsWanted = 16;
    constexpr int MostRuns = 60;
    const std::string exe = std::string(VELMORA_BIN_DIR) + "/velmora-cli";
    const auto makeCollection = [&](TempDir& d) {
        for (int i = 0; i < Maps; ++i) {
            const std::string n = std::to_string(i);
            d.write("c/img_" + n + ".png", "image " + n);
            MapAt(d, "c/m_" + n + ".map", "Sheet_" + n, "img_" + n + ".png");
        }
    };
    const auto startRename = [&](const std::string& dir) {
        pid_t pid = ::fork();
        if (pid == 0) {
            if (!::freopen("/dev/null", "w", stdout))
                ::_exit(126);
            ::execl(exe.c_str(), exe.c_str(), "rename", "--by-map-name", dir.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        return pid;
    };

    std::chrono::microseconds whole{};
    {
        TempDir d;
        makeCollection(d);
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = startRename(d.file("c"));
        int status = 0;
        ::waitpid(pid, &status, 0);
        whole =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "an uninterrupted rename fails";
    }

    int killedMidway = 0;
    for (int run = 0; run < MostRuns && killedMidway < KillsWanted; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        TempDir d;
        makeCollection(d);
        const std::string dir = d.file("c");
        const pid_t pid = startRename(dir);
        const auto wait =
            std::uniform_int_distribution<long long>(whole.count() / 50, whole.count() * 9 / 10)(random);
        std::this_thread::sleep_for(std::chrono::microseconds(wait));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        const bool killed = WIFSIGNALED(status);
        killedMidway += killed ? 1 : 0;
        // A rename that ended before its kill runs faster now than when it was timed (the machine's load
        // changed): later kills come sooner.
        if (!killed)
            whole /= 2;

        const auto check = [&] {
            int missing = 0;
            for (int i = 0; i < Maps; ++i) {
                const std::string n = std::to_string(i);
                bool found = false;
                for (const std::string& map :
                     {d.file("c/m_" + n + ".map"), d.file("c/Sheet_" + n + ".map")}) {
                    if (!fs::exists(map))
                        continue;
                    found = true;
                    std::string image = TextLines(ReadBytes(map)).at(2);
                    if (!image.starts_with("/"))
                        image = d.file("c/" + image);
                    missing += fs::exists(image) ? 0 : 1;
                }
                EXPECT_TRUE(found) << "map " << i << " is lost";
            }
            EXPECT_EQ(missing, 0) << "maps naming a missing image";
        };
        check();
        if (killed && killedMidway == KillsWanted) {
            // The next run repairs what the killed one left and renames the rest.
            auto rest = RunProgram("velmora-cli", {"rename", "--by-map-name", dir});
            check();
            for (int i = 0; i < Maps; ++i)
                EXPECT_TRUE(fs::exists(d.file("c/Sheet_" + std::to_string(i) + ".map"))) << i << rest.Err;
            // A run killed between the removal of a map's old name and of its image's old name leaves the
            // latter as a second name of the renamed image, which no map names; nothing else may be left.
            std::vector<std::string> left;
            for (const auto& e : fs::directory_iterator(dir)) {
                const std::string name = e.path().filename().string();
                if (name.starts_with("Sheet_"))
                    continue;
                const std::string number = name.starts_with("img_") ? name.substr(4, name.size() - 8) : "";
                const std::string renamed = d.file("c/Sheet_" + number + ".png");
                if (name.ends_with(".png") && !number.empty() && fs::exists(renamed) &&
                    fs::equivalent(e.path(), renamed))
                    continue;
                left.push_back(name);
            }
            EXPECT_EQ(left, std::vector<std::string>{}) << "no old map name or temporary file is left";
        }
    }
    EXPECT_EQ(killedMidway, KillsWanted) << "a whole rename took " << whole.count() << " us";
}
