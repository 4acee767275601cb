// velmora-cli keeps a journal of every write command, and undo takes a batch back: every byte, mode, owner,
// group, time and extended attribute as it was, files made removed, names given back.

#include "RunProgram.h"
#include "operations/MapBytes.h"
#include "support/DefaultTolvaIni.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// Everything that undo must give back of one file.
struct FileState {
    std::string Bytes;
    mode_t Mode = 0;
    uid_t Owner = 0;
    gid_t Group = 0;
    timespec Accessed{}, Modified{};
    std::map<std::string, std::string> Xattrs;

    friend bool operator==(const FileState& a, const FileState& b) {
        return a.Bytes == b.Bytes && a.Mode == b.Mode && a.Owner == b.Owner && a.Group == b.Group &&
               a.Accessed.tv_sec == b.Accessed.tv_sec && a.Accessed.tv_nsec == b.Accessed.tv_nsec &&
               a.Modified.tv_sec == b.Modified.tv_sec && a.Modified.tv_nsec == b.Modified.tv_nsec &&
               a.Xattrs == b.Xattrs;
    }
    friend void PrintTo(const FileState& s, std::ostream* os) {
        *os << s.Bytes.size() << " bytes, mode " << std::oct << s.Mode << std::dec << ", " << s.Owner << ":"
            << s.Group << ", atime " << s.Accessed.tv_sec << "." << s.Accessed.tv_nsec << ", mtime "
            << s.Modified.tv_sec << "." << s.Modified.tv_nsec << ", " << s.Xattrs.size() << " xattrs";
    }
};

using Snapshot = std::map<std::string, FileState>;

// Every regular file below root, read without touching its access time, and every folder (by its name
// alone: an undo must not leave a folder the command made).
Snapshot Take(const std::string& root) {
    Snapshot snap;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (e.is_directory() && !e.is_symlink()) {
            snap[fs::relative(e.path(), root).string() + "/"] = FileState{};
            continue;
        }
        if (!e.is_regular_file())
            continue;
        const std::string path = e.path().string();
        FileState s;
        struct stat st {};
        EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
        s.Mode = st.st_mode & 07777;
        s.Owner = st.st_uid;
        s.Group = st.st_gid;
        s.Accessed = st.st_atim;
        s.Modified = st.st_mtim;
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOATIME | O_CLOEXEC);
        EXPECT_GE(fd, 0) << path;
        char buf[65536];
        for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
            s.Bytes.append(buf, static_cast<size_t>(n));
        char names[4096];
        const ssize_t len = ::flistxattr(fd, names, sizeof names);
        for (ssize_t at = 0; at < len; at += static_cast<ssize_t>(std::strlen(names + at)) + 1) {
            char value[1024];
            const ssize_t v = ::fgetxattr(fd, names + at, value, sizeof value);
            s.Xattrs[names + at] = std::string(value, static_cast<size_t>(std::max<ssize_t>(v, 0)));
        }
        ::close(fd);
        snap[fs::relative(e.path(), root).string()] = s;
    }
    return snap;
}

// Gives every file attributes that a careless rewrite would lose: another owner, unusual permission bits,
// an extended attribute, a modification time in the past with nanoseconds. The access time is later
// than every other time of the file, so that reading a file does not move it (relatime).
void Dress(const std::string& root) {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const time_t recent = std::chrono::duration_cast<std::chrono::seconds>(now).count() + 3600;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (!e.is_regular_file())
            continue;
        const std::string path = e.path().string();
        ASSERT_EQ(::chown(path.c_str(), 1234, 2345), 0) << path;
        ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
        const std::string note = "kept " + e.path().filename().string();
        ASSERT_EQ(::setxattr(path.c_str(), "user.velmora-test", note.data(), note.size(), 0), 0) << path;
        const timespec times[2] = {{recent, 123456789}, {1000000000, 987654321}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
}

// a/1.map "Alpha" with 1.jpg beside it; a/2.map "Beta.tif" with 2.jpg; b/3.map "Gamma" naming a/1.jpg by
// its full path; g/: the sample maps with their images (borders and corners can be computed).
struct Collection {
    TempDir dir;
    TempDir state;
    Collection() {
        dir.write("a/1.jpg", std::string(300, 'a'));
        dir.write("a/2.jpg", std::string(212, 'b'));
        WriteMap(dir, "a/1.map", "Alpha", "1.jpg");
        WriteMap(dir, "a/2.map", "Beta.tif", "2.jpg");
        WriteMap(dir, "b/3.map", "Gamma", dir.file("a/1.jpg"));
        dir.copyIn(std::string(VELMORA_FIXTURES_DIR) + "/maps/gt-ozi", "g");
        fs::create_directories(dir.path() / "dest");
        ::setenv("VELMORA_STATE_DIR", state.str().c_str(), 1);
    }
    ~Collection() { ::unsetenv("VELMORA_STATE_DIR"); }
};

std::vector<std::string> Expand(std::vector<std::string> args, const TempDir& dir) {
    for (auto& a : args) {
        if (!a.empty() && a[0] == '@')
            a = dir.str() + a.substr(1);
    }
    return args;
}

void ExpectSame(const Snapshot& now, const Snapshot& start) {
    for (const auto& [path, state] : start) {
        auto found = now.find(path);
        ASSERT_NE(found, now.end()) << path << " is gone";
        EXPECT_EQ(found->second, state) << path;
    }
    for (const auto& [path, state] : now)
        EXPECT_EQ(start.count(path), 1u) << path << " was left behind";
}

struct UndoCase {
    const char* name;
    std::vector<std::string> args; // "@" stands for the collection's folder
    friend void PrintTo(const UndoCase& c, std::ostream* os) { *os << c.name; }
};

class CliUndo : public testing::TestWithParam<UndoCase> {};

// Runs the command on the dressed collection, undoes it (every byte, attribute and folder as at the start),
// then undoes the undo (the command's changes back).
void ExpectUndoneAndRedone(const Collection& c, const std::vector<std::string>& args) {
    Dress(c.dir.str());
    const Snapshot start = Take(c.dir.str());

    const ProgramResult done = RunProgram("velmora-cli", Expand(args, c.dir));
    const Snapshot changed = Take(c.dir.str());
    ASSERT_NE(changed, start) << "the command changed nothing: " << done.Out << done.Err;
    EXPECT_NE(done.Out.find("Journal: "), std::string::npos) << done.Out;

    const ProgramResult undone = RunProgram("velmora-cli", {"undo"});
    EXPECT_EQ(undone.ExitCode, 0) << undone.Out << undone.Err;
    ExpectSame(Take(c.dir.str()), start);

    // The undo is a batch of its own: taking it back brings the command's changes back.
    const std::string list = RunProgram("velmora-cli", {"undo", "--list"}).Out;
    const size_t last = list.rfind('\n', list.size() - 2) + 1;
    const std::string redoBatch = list.substr(last, list.find('\t', last) - last);
    const ProgramResult redone = RunProgram("velmora-cli", {"undo", redoBatch});
    EXPECT_EQ(redone.ExitCode, 0) << redone.Out << redone.Err;
    const Snapshot again = Take(c.dir.str());
    for (const auto& [path, state] : changed) {
        auto found = again.find(path);
        ASSERT_NE(found, again.end()) << path << " was not made again";
        EXPECT_EQ(found->second.Bytes, state.Bytes) << path;
    }
}

TEST_P(CliUndo, GivesBackEveryByteAndAttribute) {
    Collection c;
    ExpectUndoneAndRedone(c, GetParam().args);
}

// The copy engine writes the images on threads of its own, beyond the commands' folder handles: its copies
// are journaled all the same, and undone with the maps' image lines.
TEST(CliUndo, GivesBackACopyOfImagesByTheCopyEngine) {
    Collection c;
    TempDir config;
    config.write("vlm.ini", "[main]\r\nvlUseTolva=1\r\n");
    config.write("tolva.ini", kDefaultTolvaIni);
    ::setenv("VELMORA_CONFIG_DIR", config.str().c_str(), 1);
    ExpectUndoneAndRedone(c, {"copy", "images", "--outside-images", "@/b"});
    ::unsetenv("VELMORA_CONFIG_DIR");
}

std::vector<UndoCase> WriteCommands() {
    std::vector<UndoCase> cases = {
        {"IncludeMm", {"edit", "include-mm", "@/a", "@/b", "@/g"}},
        {"ExcludeMm", {"edit", "exclude-mm", "@/g"}},
        {"DefaultBorders", {"edit", "default-borders", "@/g"}},
        {"RemoveImagePath", {"edit", "remove-image-path", "--unsafe", "--yes", "@/b"}},
        {"RemoveExt", {"remove-ext", "@/a"}},
        {"RenameByMapName", {"rename", "--by-map-name", "@/a"}},
        {"FunctionalCopy", {"copy", "functional", "--to", "@/dest", "@/a", "@/b"}},
        {"FlatCopy", {"copy", "flat", "--to", "@/dest", "@/a"}},
        {"PlainCopy", {"copy", "plain", "--to", "@/dest", "@/a"}},
        {"CopyToImageDirs", {"copy", "to-image-dirs", "@/a", "@/b"}},
        {"CopyImages", {"copy", "images", "--outside-images", "@/b"}},
    };
#ifdef VELMORA_HAVE_GEO
    cases.push_back({"Resave", {"edit", "resave", "@/g"}});
#endif
    return cases;
}

INSTANTIATE_TEST_SUITE_P(WriteCommands, CliUndo, testing::ValuesIn(WriteCommands()),
                         [](const testing::TestParamInfo<UndoCase>& info) { return info.param.name; });

TEST(CliUndo, KeepsAFileChangedSinceAndUndoesTheRest) {
    Collection c;
    const std::string before2 = ReadBytes(c.dir.file("a/2.map"));
    ASSERT_EQ(RunProgram("velmora-cli", {"edit", "exclude-mm", c.dir.str() + "/a"}).ExitCode, 0);
    c.dir.write("a/1.map", "changed by another program\r\n");

    const ProgramResult r = RunProgram("velmora-cli", {"undo"});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_NE(r.Err.find(c.dir.file("a/1.map") + ": not undone: changed since the batch"), std::string::npos)
        << r.Err;
    EXPECT_EQ(ReadBytes(c.dir.file("a/1.map")), "changed by another program\r\n");
    EXPECT_EQ(ReadBytes(c.dir.file("a/2.map")), before2);
    EXPECT_NE(r.Out.find("Changed: 1, skipped: 0, failed: 1"), std::string::npos) << r.Out;
}

// An image too large to hold in memory, replaced by a copy, is kept in a file of its own and copied back.
TEST(CliUndo, GivesBackALargeImageACopyReplaced) {
    Collection c;
    std::string big(24 << 20, '\0'), old(20 << 20, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7 + i / 4096);
    for (size_t i = 0; i < old.size(); ++i)
        old[i] = static_cast<char>(i * 13 + 1);
    c.dir.write("img/big.jpg", big);
    WriteMap(c.dir, "big/big.map", "Big", c.dir.file("img/big.jpg"));
    c.dir.write("big/big.jpg", old);
    ExpectUndoneAndRedone(c, {"copy", "images", "--yes", "--outside-images", "@/big"});
}

// The copy made dest/new/deeper; another program then put a file in dest/new. The copies and the empty
// deeper folder go; dest/new with the stranger's file stays and is named.
TEST(CliUndo, KeepsAFolderTheCopyMadeOnceSomethingElseLiesInIt) {
    Collection c;
    const std::string to = c.dir.file("dest/new/deeper");
    ASSERT_EQ(RunProgram("velmora-cli", {"copy", "functional", "--to", to, c.dir.str() + "/a"}).ExitCode, 0);
    ASSERT_TRUE(fs::exists(to + "/1.map"));
    c.dir.write("dest/new/notes.txt", "mine");

    const ProgramResult r = RunProgram("velmora-cli", {"undo"});
    EXPECT_EQ(r.ExitCode, 1) << r.Out << r.Err;
    EXPECT_NE(r.Err.find(c.dir.file("dest/new") + ": not undone: files were put in it since the batch"),
              std::string::npos)
        << r.Err;
    EXPECT_EQ(ReadBytes(c.dir.file("dest/new/notes.txt")), "mine");
    EXPECT_FALSE(fs::exists(to));
}

TEST(CliUndo, NoJournalKeepsNothing) {
    Collection c;
    const ProgramResult r =
        RunProgram("velmora-cli", {"edit", "exclude-mm", "--no-journal", c.dir.str() + "/a"});
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Out.find("Journal: "), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("Changed: 2, skipped: 0, failed: 0"), std::string::npos) << r.Out;
    EXPECT_EQ(RunProgram("velmora-cli", {"undo"}).ExitCode, 1);
}

// A run killed in the middle of its batch leaves a journal that undo takes back whole.
TEST(CliUndo, UndoesABatchKilledInItsMiddle) {
    Collection c;
    constexpr int kMaps = 1500;
    for (int i = 0; i < kMaps; ++i)
        WriteMap(c.dir, "many/" + std::to_string(i) + ".map", "Map " + std::to_string(i), "../a/1.jpg");
    Dress(c.dir.str());
    const Snapshot start = Take(c.dir.str());

    const std::string exe = std::string(VELMORA_BIN_DIR) + "/velmora-cli";
    const std::string folder = c.dir.str() + "/many";
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execl(exe.c_str(), exe.c_str(), "edit", "exclude-mm", folder.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Killed once a good part, not all, of its files are changed: past its first group of kept files.
    bool started = false;
    for (int wait = 0; wait < 3000 && !started; ++wait) {
        std::error_code notYet;
        for (const auto& batch : fs::directory_iterator(c.state.path() / "journal", notYet))
            started =
                ReadBytes((batch.path() / "manifest").string()).find("\nafter\t300\t") != std::string::npos;
        if (!started)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(started);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before it was killed";
    ASSERT_NE(Take(c.dir.str()), start);

    const ProgramResult r = RunProgram("velmora-cli", {"undo"});
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    ExpectSame(Take(c.dir.str()), start);
}

} // namespace
