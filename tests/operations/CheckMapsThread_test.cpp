/*
 * Checks the count of map files whose image can be found, first through CountMapsWithImage in the
 * calling thread, then through Start, which reports from a thread of its own. The tests write
 * small maps and images into a temporary folder. Received collects what the callback delivers and
 * lets the test wait for it; its mutex guards the values shared by the two threads.
 */
#include "operations/CheckMapsThread.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

namespace {

using testsupport::TempDir;
using velmora::TCheckMapsThread;

std::string MapWithImageLine(const std::string& imageLine) {
    return "OziExplorer Map Data File Version 2.2\r\nname\r\n" + imageLine +
           "\r\n1 ,Map Code,\r\nWGS 84,WGS 84\r\n";
}

// What the window receives: the values of the one call, and how many calls came.
struct Received {
    std::mutex m;
    std::condition_variable cv;
    int calls = 0;
    int taskIndex = -1;
    int found = -1;
    std::thread::id thread;

    velmora::TMapCheckDone Callback() {
        // The callback keeps a bare pointer to this object, so the object must stay alive until
        // the call has come.
        return [this](int k, int n) {
            std::lock_guard lock(m);
            ++calls;
            taskIndex = k;
            found = n;
            thread = std::this_thread::get_id();
            cv.notify_all();
        };
    }
    bool WaitForCall() {
        std::unique_lock lock(m);
        // The condition looks at calls, so a call that came before the wait began is not missed.
        // The limit of ten seconds turns a callback that never comes into a failed test instead of
        // a hang.
        return cv.wait_for(lock, std::chrono::seconds(10), [this] { return calls > 0; });
    }
};

TEST(CheckMapsThread, CountsTheMapsThatFindTheirImage) {
    TempDir dir;
    dir.write("imgs/far.png", "png");
    dir.write("a/near.png", "png");
    std::filesystem::create_directories(dir.file("a/folder.png"));
    std::filesystem::create_directories(dir.file("imgs/sub"));

    // The name of each case also becomes its map's file name in a/, so it must not hold a slash.
    // "C:\gone\near.png" does not count although a/near.png exists: a path is not cut down to its
    // name for the search.
    struct Case {
        const char* name;
        std::string bytes;
        bool counts;
    } cases[] = {
        {"bare name next to the map", MapWithImageLine("near.png"), true},
        {"full path elsewhere", MapWithImageLine(dir.file("imgs/far.png")), true},
        {"missing path, same name next to the map", MapWithImageLine("C:\\gone\\near.png"), false},
        {"missing everywhere", MapWithImageLine("lost.png"), false},
        {"names a directory next to the map", MapWithImageLine("folder.png"), false},
        // The path exists as a directory: the map's own folder is not searched then, even though it
        // holds a file of that relative name.
        {"existing directory by full path", MapWithImageLine(dir.file("imgs/sub")), false},
        {"two lines only", "OziExplorer Map Data File Version 2.2\r\nname\r\n", false},
        {"LF line ends, last line without break", "x\nname\nnear.png", true},
        {"empty file", "", false},
    };
    std::vector<std::string> files;
    int expected = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto path = dir.write("a/" + std::string(c.name) + ".map", c.bytes);
        EXPECT_EQ(TCheckMapsThread::CountMapsWithImage({path}), c.counts ? 1 : 0);
        files.push_back(path);
        expected += c.counts ? 1 : 0;
    }
    // A file that cannot be read adds nothing and does not stop the count, so the ten paths still
    // give 3.
    files.push_back(dir.file("a/never-written.map"));
    EXPECT_EQ(TCheckMapsThread::CountMapsWithImage(files), expected);
}

TEST(CheckMapsThread, ARelativeImageLineIsFirstTakenFromTheCurrentDirectory) {
    TempDir dir;
    dir.write("cwd/pics/x.png", "png");
    auto map = dir.write("maps/m.map", MapWithImageLine("pics/x.png"));
    auto old = std::filesystem::current_path();
    // The image exists under cwd/ but not under maps/, so a count of 1 can only come from the
    // current directory. That directory belongs to the whole process, hence it is put back before
    // anything is checked.
    std::filesystem::current_path(dir.file("cwd"));
    int found = TCheckMapsThread::CountMapsWithImage({map});
    std::filesystem::current_path(old);
    EXPECT_EQ(found, 1);
}

TEST(CheckMapsThread, ReportsOnceFromItsOwnThreadWhateverTheList) {
    TempDir dir;
    dir.write("m/a.png", "png");
    auto good = dir.write("m/a.map", MapWithImageLine("a.png"));
    auto gone = dir.write("m/b.map", MapWithImageLine("a.png"));
    std::filesystem::remove(gone); // deleted before the thread reads it

    struct Case {
        const char* name;
        std::vector<std::string> files;
        int found;
    } cases[] = {{"empty list", {}, 0}, {"one found, one deleted", {good, gone}, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Received r;
        {
            // The inner block destroys this list right after Start returns, so the thread has to
            // work on a copy of its own.
            auto files = c.files; // the caller's list goes away at once
            TCheckMapsThread::Start(files, 7, r.Callback());
        }
        ASSERT_TRUE(r.WaitForCall());
        // The wait above ends with the first call; this pause gives a wrong second one time to
        // show up in calls.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::lock_guard lock(r.m);
        EXPECT_EQ(r.calls, 1);
        EXPECT_EQ(r.taskIndex, 7);
        EXPECT_EQ(r.found, c.found);
        EXPECT_NE(r.thread, std::this_thread::get_id());
    }
}

} // namespace
