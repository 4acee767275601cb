// tolva-copy run as a user runs it: folder trees and pair lists copied with every copier, the exit
// codes of bad arguments and failures, and Ctrl+C.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include "RunProgram.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadBytes;
using testsupport::RunProgram;

// The same length and seed give the same bytes each time, so a test can rebuild the expected
// content later instead of keeping a copy. Each 32-bit output of the generator is cut down to its
// low byte.
std::string Random(size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (auto& c : s)
        c = static_cast<char>(gen());
    return s;
}

// A new fixture object is made for each test, so neither files nor settings carry over from one
// test to the next.
class TolvaCopyTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A settings folder of its own: no tolva.ini there, so the engine runs on its defaults.
        ::setenv("VELMORA_CONFIG_DIR", config_.str().c_str(), 1);
    }
    // The environment belongs to the whole test process and not to the fixture, so the variable
    // must be cleared or it would reach later tests.
    void TearDown() override { ::unsetenv("VELMORA_CONFIG_DIR"); }

    /// A tree with files below and above the small-files threshold, a nested folder and an empty one.
    std::string MakeTree() {
        // The 5 extra bytes (3145733 in all) keep the file from ending on a block boundary, so a
        // copier working in power-of-two blocks has a short last one to get right.
        tmp_.write("src/maps/big.bin", Random(3 * 1024 * 1024 + 5, 1));
        tmp_.write("src/maps/sub/mid.bin", Random(200 * 1000, 2));
        tmp_.write("src/maps/sub/deeper/small.map", Random(1234, 3));
        tmp_.write("src/maps/sub/empty.txt", "");
        // No file lies in this folder, so it turns up in the copy only if folders are made for
        // their own sake and not just as parents of files.
        fs::create_directories(tmp_.file("src/maps/nothing-here"));
        // The first entry leaves the access time alone and the second sets the modification time.
        // A time long past cannot be matched by a freshly written copy, and nanoseconds using all
        // nine digits show up a copy that rounds to microseconds (987654000) or seconds. Only
        // regular files get it, as only their times are compared.
        const timespec t[2] = {{0, UTIME_OMIT}, {1400000000, 987654321}};
        for (auto& e : fs::recursive_directory_iterator(tmp_.file("src/maps")))
            if (e.is_regular_file())
                ::utimensat(AT_FDCWD, e.path().c_str(), t, 0);
        return tmp_.file("src/maps");
    }

    /// The copy holds the same folders and files, byte for byte, with the same modification times.
    void ExpectSameTree(const std::string& from, const std::string& to) {
        std::vector<std::string> a, b;
        for (auto& e : fs::recursive_directory_iterator(from))
            a.push_back(fs::relative(e.path(), from).string());
        for (auto& e : fs::recursive_directory_iterator(to))
            b.push_back(fs::relative(e.path(), to).string());
        // Directory iteration has no fixed order, so both lists are sorted before they are
        // compared.
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        // A missing or extra entry ends the helper here, so the loop below can count on each path
        // existing on both sides. The assertion returns from this helper only; the calling test
        // goes on.
        ASSERT_EQ(a, b);
        for (const auto& rel : a) {
            const fs::path s = fs::path(from) / rel, d = fs::path(to) / rel;
            if (!fs::is_regular_file(s))
                continue;
            // Comparing inside EXPECT_TRUE keeps a mismatch from printing megabytes of random
            // bytes; the relative path is enough to find the file.
            EXPECT_TRUE(ReadBytes(s.string()) == ReadBytes(d.string())) << rel;
            struct stat ss {
            }, ds{};
            ::stat(s.c_str(), &ss);
            ::stat(d.c_str(), &ds);
            EXPECT_EQ(ss.st_mtim.tv_sec, ds.st_mtim.tv_sec) << rel;
            EXPECT_EQ(ss.st_mtim.tv_nsec, ds.st_mtim.tv_nsec) << rel;
        }
    }

    testsupport::TempDir tmp_;
    testsupport::TempDir config_;
};

TEST_F(TolvaCopyTest, CopiesAFolderTreeUnderItsOwnNameWithEveryCopier) {
    const std::string tree = MakeTree();
    for (const std::string mode : {"", "small", "single", "m", "m2"}) {
        SCOPED_TRACE("mode '" + mode + "'");
        // Each copier gets a destination of its own, so files left by an earlier round cannot make
        // a later one pass. The empty mode passes no --mode and leaves the choice to the program's
        // planning.
        const std::string dest = tmp_.file("out-" + (mode.empty() ? std::string("planned") : mode));
        std::vector<std::string> args;
        if (!mode.empty())
            args = {"--mode", mode};
        args.push_back(tree + "/"); // a trailing separator still names the folder itself
        args.push_back(dest);
        const auto r = RunProgram("tolva-copy", args);
        ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
        ExpectSameTree(tree, dest + "/maps");
    }
}

TEST_F(TolvaCopyTest, VerifiedCopiesOfEveryCopier) {
    const std::string src = MakeTree();
    for (const char* mode : {"small", "single", "m", "m2"}) {
        SCOPED_TRACE(mode);
        const std::string out = tmp_.file(std::string("verified-") + mode);
        const auto r = RunProgram("tolva-copy", {"--verify", "--mode", mode, src, out});
        ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
        // The trees are compared here as well, so the result does not rest on the program's own
        // --verify.
        ExpectSameTree(src, out + "/maps");
    }
}

TEST_F(TolvaCopyTest, CopiesFilesAndPairsToTheirDestinations) {
    const std::string a = tmp_.write("in/a.jpg", Random(500 * 1000, 4));
    const std::string b = tmp_.write("in/b.map", Random(300, 5));
    // Files given one by one land in DESTDIR under their names.
    auto r = RunProgram("tolva-copy", {a, b, tmp_.file("flat")});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(ReadBytes(tmp_.file("flat/a.jpg")), ReadBytes(a));
    EXPECT_EQ(ReadBytes(tmp_.file("flat/b.map")), ReadBytes(b));
    // A pairs file names each destination in full.
    const std::string pairs = tmp_.write("pairs.txt", a + "\t" + tmp_.file("x/renamed.jpg") + "\n\n" + b +
                                                          "\t" + tmp_.file("y/z/other.map") + "\r\n");
    // The classic plan gives the small file a task of its own, and the report says so.
    r = RunProgram("tolva-copy", {"-v", "--planner", "classic", "--pairs", pairs});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(ReadBytes(tmp_.file("x/renamed.jpg")), ReadBytes(a));
    EXPECT_EQ(ReadBytes(tmp_.file("y/z/other.map")), ReadBytes(b));
    EXPECT_NE(r.Out.find("Small files"), std::string::npos) << "the planning report with -v:\n" << r.Out;
}

TEST_F(TolvaCopyTest, ExitCodesForBadArgumentsAndFailures) {
    const std::string file = tmp_.write("in/a.bin", Random(1000, 6));
    // A space stands where the tab belongs, so the line cannot be split into source and
    // destination; the expected message gives the file name and line number 1.
    const std::string badPairs = tmp_.write("bad-pairs.txt", file + " " + tmp_.file("out/a.bin") + "\n");
    struct Row {
        const char* name;
        std::vector<std::string> args;
        int exitCode;
        std::string inErr; // a part of the message on standard error
    };
    // Exit code 2 stands for arguments or input that are turned down, a missing source included,
    // and 1 for a copy that fails under way. The last two rows use a regular file as the parent of
    // the destination, where no folder can be made; the copiers report this differently, one
    // naming the folder and the other the file it could not create.
    const std::vector<Row> rows = {
        {"no arguments", {}, 2, "Usage:"},
        {"only a source", {file}, 2, "missing SOURCE or DESTDIR"},
        {"unknown mode", {"--mode", "fast", file, tmp_.file("out")}, 2, "unknown mode"},
        {"unknown option", {"--fast", file, tmp_.file("out")}, 2, "unknown option"},
        {"missing source", {tmp_.file("in/none.bin"), tmp_.file("out")}, 2, "File not found: "},
        {"pairs line without a tab", {"--pairs", badPairs}, 2, "bad-pairs.txt:1"},
        {"pairs file missing", {"--pairs", tmp_.file("none.txt")}, 2, "none.txt"},
        {"pairs and sources together", {"--pairs", badPairs, file}, 2, "--pairs takes no SOURCE"},
        {"destination under a file, small-files copier",
         {"--planner", "classic", file, file + "/out"},
         1,
         "Failed while creating the folder: " + file},
        {"destination under a file, block copier",
         {"--mode", "m", file, file + "/out"},
         1,
         "Failed while creating: " + file + "/out/a.bin"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto r = RunProgram("tolva-copy", row.args);
        EXPECT_EQ(r.ExitCode, row.exitCode) << r.Out << r.Err;
        EXPECT_NE(r.Err.find(row.inErr), std::string::npos) << r.Err;
    }
    // Help that was asked for goes to standard output with code 0, whereas the usage text for
    // missing arguments goes to standard error with code 2.
    const auto help = RunProgram("tolva-copy", {"--help"});
    EXPECT_EQ(help.ExitCode, 0);
    EXPECT_NE(help.Out.find("--pairs FILE"), std::string::npos);
    EXPECT_EQ(ReadBytes(file), Random(1000, 6)) << "no failure touches a source";
}

// Ctrl+C, kill and a closed terminal all cancel cleanly: the file in flight was written under a
// temporary name, so the old file under its name stays and nothing of the copy is left.
TEST_F(TolvaCopyTest, SignalsCancelCleanlyAndKeepTheOldDestination) {
    // A large sparse source reads fast but takes seconds to write with its holes filled, so the copy is
    // caught running.
    const std::string source = tmp_.file("in/huge.bin");
    fs::create_directories(tmp_.file("in"));
    { std::ofstream(source, std::ios::binary); }
    // Setting the size gives 4 GiB (4294967296 bytes) that read as zeros without writing them. The
    // LL suffix is needed because the shift would overflow a 32-bit int.
    fs::resize_file(source, 4LL << 30);
    const std::string finished = tmp_.write("in/first.bin", Random(300 * 1000, 7));
    const std::string pairs = tmp_.write("pairs.txt", finished + "\t" + tmp_.file("out/first.bin") + "\n" +
                                                          source + "\t" + tmp_.file("out/huge.bin") + "\n");
    const std::string exe = std::string(VELMORA_BIN_DIR) + "/tolva-copy";
    // Looks in the destination folder for a file under a temporary name that already has some
    // length. It serves twice: before the signal to tell that the large copy is under way, and
    // afterwards to tell that its remains are gone.
    auto inFlight = [&] {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(tmp_.file("out"), ec)) {
            const std::string name = e.path().filename().string();
            if (name.rfind(".velmora-", 0) == 0 && fs::file_size(e.path(), ec) > 0)
                return true;
        }
        return false;
    };
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        // Without this, first.bin from the previous signal's round would satisfy half of the wait
        // below before the new process had copied anything.
        fs::remove_all(tmp_.file("out"));
        tmp_.write("out/huge.bin", "the old huge file");
        std::vector<std::string> args = {exe, "--no-preserve=sparse", "--mode", "m", "--pairs", pairs};
        // The pointers lead into the strings of args, which must stay unchanged until the process
        // is spawned. The null pointer at the end marks where the list stops.
        std::vector<char*> argv;
        argv.reserve(args.size() + 1);
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);

        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Both conditions are needed: one file must be finished and the other begun, or the checks
        // below on what stays and what is removed would have nothing to show. The deadline keeps
        // this loop from running forever if that state is never reached.
        while (!(fs::exists(tmp_.file("out/first.bin")) && inFlight()) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ::kill(pid, sig);
        int status = 0;
        ::waitpid(pid, &status, 0);

        ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal instead of a clean cancel";
        // 130 is 128 plus 2, the number of SIGINT. It is expected for all three signals, so
        // SIGTERM gives 130 too and not 128 + 15 = 143.
        EXPECT_EQ(WEXITSTATUS(status), 130);
        EXPECT_EQ(ReadBytes(tmp_.file("out/huge.bin")), "the old huge file") << "the old destination stays";
        EXPECT_FALSE(inFlight()) << "the unfinished copy is removed";
        EXPECT_EQ(ReadBytes(tmp_.file("out/first.bin")), ReadBytes(finished)) << "finished files stay";
        EXPECT_EQ(fs::file_size(source), 4ULL << 30);
    }
}

} // namespace
