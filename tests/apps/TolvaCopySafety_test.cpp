// What tolva-copy refuses to write and when it lets itself be stopped: destinations that are no regular
// files, a tree copied into itself, and a stop that comes while a long list is still being read,
// validated and planned.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "RunProgram.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadBytes;
using testsupport::RunProgram;

class TolvaCopySafetyTest : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("VELMORA_CONFIG_DIR", config_.str().c_str(), 1); }
    void TearDown() override { ::unsetenv("VELMORA_CONFIG_DIR"); }

    testsupport::TempDir tmp_;
    testsupport::TempDir config_;
};

enum class DestKind { Fifo, CharDevice, Socket, Folder, LinkToFile, LinkToFolder };

struct DestCase {
    const char* name;
    DestKind kind;
    bool refused; // refused at validation, untouched; otherwise replaced by the copy
};

// A UNIX socket bound at path, kept open only while it is made: the name stays a socket.
bool MakeSocket(const std::string& path) {
    sockaddr_un address{};
    if (path.size() >= sizeof(address.sun_path))
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound =
        fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    if (fd >= 0)
        ::close(fd);
    return bound;
}

mode_t TypeOf(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

TEST_F(TolvaCopySafetyTest, OnlyRegularFilesAndLinksAreReplacedWithEveryCopier) {
    const DestCase cases[] = {
        {"FIFO", DestKind::Fifo, true},
        {"character device", DestKind::CharDevice, true},
        {"socket", DestKind::Socket, true},
        {"folder", DestKind::Folder, true},
        {"link to a file elsewhere", DestKind::LinkToFile, false},
        {"link to a folder", DestKind::LinkToFolder, false},
    };
    const std::string content(300 * 1000, 'c');
    const std::string source = tmp_.write("in/x.bin", content);
    for (const DestCase& c : cases) {
        for (const std::string mode : {"small", "single", "m", "m2"}) {
            SCOPED_TRACE(std::string(c.name) + ", mode " + mode);
            const std::string dir = tmp_.file("out-" + mode + "-" + std::to_string(static_cast<int>(c.kind)));
            fs::create_directories(dir);
            const std::string dest = dir + "/x.bin";
            const std::string elsewhere = tmp_.file("elsewhere-" + mode);
            fs::remove_all(elsewhere);
            switch (c.kind) {
            case DestKind::Fifo:
                ASSERT_EQ(::mkfifo(dest.c_str(), 0600), 0);
                break;
            case DestKind::CharDevice:
                if (::geteuid() != 0)
                    GTEST_SKIP() << "making a device needs root";
                ASSERT_EQ(::mknod(dest.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0); // as /dev/null
                break;
            case DestKind::Socket:
                ASSERT_TRUE(MakeSocket(dest));
                break;
            case DestKind::Folder:
                tmp_.write(fs::relative(dest, tmp_.path()).string() + "/inner.txt", "kept");
                break;
            case DestKind::LinkToFile:
                tmp_.write(fs::relative(elsewhere, tmp_.path()).string(), "the link's target");
                fs::create_symlink(elsewhere, dest);
                break;
            case DestKind::LinkToFolder:
                fs::create_directories(elsewhere);
                fs::create_symlink(elsewhere, dest);
                break;
            }
            const mode_t typeBefore = TypeOf(dest);
            const std::string pairs = tmp_.write("pairs-" + mode + ".txt", source + "\t" + dest + "\n");
            const auto r =
                RunProgram("tolva-copy", {"--planner", "classic", "--mode", mode, "--pairs", pairs});
            if (c.refused) {
                EXPECT_EQ(r.ExitCode, 1) << r.Out << r.Err;
                EXPECT_NE(r.Err.find("Not a regular file: " + dest), std::string::npos) << r.Err;
                EXPECT_EQ(TypeOf(dest), typeBefore) << "the destination is left as it was";
                if (c.kind == DestKind::Folder) {
                    EXPECT_EQ(ReadBytes(dest + "/inner.txt"), "kept");
                }
            } else {
                EXPECT_EQ(r.ExitCode, 0) << r.Out << r.Err;
                EXPECT_EQ(TypeOf(dest), static_cast<mode_t>(S_IFREG)) << "the link itself is replaced";
                EXPECT_TRUE(ReadBytes(dest) == content);
                if (c.kind == DestKind::LinkToFile) {
                    EXPECT_EQ(ReadBytes(elsewhere), "the link's target") << "never written through the link";
                } else {
                    EXPECT_TRUE(fs::is_empty(elsewhere)) << "nothing lands in the folder the link named";
                }
            }
            fs::remove_all(dir);
        }
    }
}

// A tree whose destination lies inside the tree would be copied into itself, one level deeper with every
// run; told by the folders themselves, so that a link or a look-alike name changes nothing.
TEST_F(TolvaCopySafetyTest, ATreeIsNeverCopiedIntoItself) {
    tmp_.write("t/in/a.bin", "a");
    tmp_.write("t/in/sub/b.bin", "b");
    fs::create_symlink(tmp_.file("t/in"), tmp_.file("t/alias"));
    struct Row {
        const char* name;
        std::string destDir;
        bool refused;
    };
    const std::vector<Row> rows = {
        {"a folder inside the source", tmp_.file("t/in/inner"), true},
        {"the source itself", tmp_.file("t/in"), true},
        {"inside the source through a link", tmp_.file("t/alias/sub/deeper"), true},
        {"through \"..\"", tmp_.file("t/other/../in/sub"), true},
        {"a sibling whose name begins alike", tmp_.file("t/in2"), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto r = RunProgram("tolva-copy", {tmp_.file("t/in"), row.destDir});
        if (row.refused) {
            EXPECT_EQ(r.ExitCode, 1) << r.Out << r.Err;
            EXPECT_NE(r.Err.find("Destination inside its source folder"), std::string::npos) << r.Err;
        } else {
            EXPECT_EQ(r.ExitCode, 0) << r.Out << r.Err;
            EXPECT_EQ(ReadBytes(row.destDir + "/in/sub/b.bin"), "b");
        }
        size_t files = 0;
        for (const auto& e : fs::recursive_directory_iterator(tmp_.file("t/in")))
            files += e.is_regular_file() ? 1 : 0;
        EXPECT_EQ(files, 2u) << "the source tree is as it was";
    }
}

// Whether the process has a handler of its own for the signal (the SigCgt mask of /proc/PID/status).
bool CatchesSignal(pid_t pid, int sig) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("SigCgt:", 0) == 0)
            return ((std::stoull(line.substr(7), nullptr, 16) >> (sig - 1)) & 1) != 0;
    return false;
}

// A stop that comes while a large tree is still walked and validated cancels: exit 130, and nothing is
// made at the destination.
TEST_F(TolvaCopySafetyTest, AStopWhileTheListIsPreparedCancels) {
    // Many names of one file: a long list to walk and validate, made in a moment.
    const std::string first = tmp_.write("big/f0", "x");
    constexpr int kNames = 20000;
    for (int i = 1; i < kNames; ++i)
        ASSERT_EQ(::link(first.c_str(), tmp_.file("big/f" + std::to_string(i)).c_str()), 0);
    const std::string exe = std::string(VELMORA_BIN_DIR) + "/tolva-copy";
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        const std::string out = tmp_.file("out");
        fs::remove_all(out);
        std::vector<std::string> args = {exe, tmp_.file("big"), out};
        std::vector<char*> argv;
        argv.reserve(args.size() + 1);
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        // The signal goes as soon as the program can take it: before the list is ready.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!CatchesSignal(pid, sig) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        ::kill(pid, sig);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal instead of a clean cancel";
        EXPECT_EQ(WEXITSTATUS(status), 130);
        EXPECT_FALSE(fs::exists(out)) << "a cancel before the copy makes nothing";
    }
}

} // namespace
