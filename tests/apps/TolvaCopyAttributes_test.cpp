// What tolva-copy keeps of a tree besides its bytes, set against what cp -a keeps of the same tree in the
// same folder: permission bits, owner and group, last-write times, extended attributes and the ACL, hard
// links among the copied files and holes; each copier and plan, and each part turned off by --no-preserve
// against cp's own --no-preserve of it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <linux/posix_acl.h>
#include <map>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include "RunProgram.h"
#include "support/AclBytes.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::AclBytes;

constexpr uid_t kOtherUid = 4321;
constexpr gid_t kOtherGid = 8765;
constexpr int64_t kMiB = 1024 * 1024;

// Runs a system program (cp) found on the PATH; its exit code.
int RunSystemProgram(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void WriteAt(const std::string& path, int64_t offset, int64_t count, char fill) {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(offset);
    const std::string bytes(static_cast<size_t>(count), fill);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file of length bytes that holds data only in the given ranges.
void MakeSparse(const std::string& path, int64_t length,
                const std::vector<std::pair<int64_t, int64_t>>& data) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary).close();
    fs::resize_file(path, static_cast<uintmax_t>(length));
    char fill = 'a';
    for (const auto& [offset, count] : data)
        WriteAt(path, offset, count, fill++);
}

struct TFileFacts {
    mode_t Mode = 0;
    uid_t Uid = 0;
    gid_t Gid = 0;
    timespec LastWrite{};
    int64_t Size = 0;
    int64_t Allocated = 0;
    ino_t Inode = 0;
    std::map<std::string, std::string> Attributes;
};

TFileFacts FactsOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    TFileFacts f;
    f.Mode = st.st_mode & 07777;
    f.Uid = st.st_uid;
    f.Gid = st.st_gid;
    f.LastWrite = st.st_mtim;
    f.Size = st.st_size;
    f.Allocated = static_cast<int64_t>(st.st_blocks) * 512;
    f.Inode = st.st_ino;
    char names[4096];
    const ssize_t n = ::llistxattr(path.c_str(), names, sizeof names);
    for (ssize_t at = 0; n > 0 && at < n; at += static_cast<ssize_t>(std::strlen(names + at)) + 1) {
        const std::string name(names + at);
        // The system's own labels differ by where a file is made, not by how it was copied.
        if (name.starts_with("security."))
            continue;
        char value[4096];
        const ssize_t v = ::lgetxattr(path.c_str(), name.c_str(), value, sizeof value);
        f.Attributes[name] = v < 0 ? "<unreadable>" : std::string(value, static_cast<size_t>(v));
    }
    return f;
}

// The regular files of a tree by their paths below it.
std::map<std::string, TFileFacts> TreeFacts(const std::string& root) {
    std::map<std::string, TFileFacts> facts;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (e.is_regular_file() && !e.is_symlink())
            facts[fs::relative(e.path(), root).string()] = FactsOf(e.path().string());
    }
    return facts;
}

// Which files of a tree are one file: the sets of paths that share an inode.
std::set<std::set<std::string>> LinkGroups(const std::map<std::string, TFileFacts>& tree) {
    std::map<ino_t, std::set<std::string>> byInode;
    for (const auto& [path, f] : tree)
        byInode[f.Inode].insert(path);
    std::set<std::set<std::string>> groups;
    for (auto& [inode, paths] : byInode)
        groups.insert(std::move(paths));
    return groups;
}

struct PreserveCase {
    const char* name;
    std::vector<std::string> tolvaArgs;
    std::vector<std::string> cpArgs; // after "cp"
};

const PreserveCase kCases[] = {
    {"default plan", {}, {"-a"}},
    {"classic plan", {"--planner", "classic"}, {"-a"}},
    {"small-files copier", {"--mode", "small"}, {"-a"}},
    {"single copier", {"--mode", "single"}, {"-a"}},
    {"M copier", {"--mode", "m"}, {"-a"}},
    {"M2 copier", {"--mode", "m2"}, {"-a"}},
    {"with --verify", {"--verify"}, {"-a"}},
    {"no mode", {"--no-preserve=mode"}, {"-a", "--no-preserve=mode"}},
    {"no ownership", {"--no-preserve=ownership"}, {"-a", "--no-preserve=ownership"}},
    {"no timestamps", {"--no-preserve=timestamps"}, {"-a", "--no-preserve=timestamps"}},
    {"no xattr", {"--no-preserve=xattr"}, {"-a", "--no-preserve=xattr"}},
    {"no links", {"--no-preserve=links"}, {"-a", "--no-preserve=links"}},
    {"no links, small-files copier",
     {"--no-preserve=links", "--mode", "small"},
     {"-a", "--no-preserve=links"}},
    {"no holes", {"--no-preserve=sparse"}, {"-a", "--sparse=never"}},
    {"no holes, small-files copier", {"--no-preserve=sparse", "--mode", "small"}, {"-a", "--sparse=never"}},
    {"nothing kept", {"--no-preserve=all"}, {"-a", "--no-preserve=all", "--sparse=never"}},
};

class TolvaCopyAttributesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("VELMORA_CONFIG_DIR", config_.str().c_str(), 1);
        root_ = ::geteuid() == 0;
        MakeSource();
    }
    void TearDown() override { ::unsetenv("VELMORA_CONFIG_DIR"); }

    std::string Src(const std::string& rel) const { return tmp_.file("src/" + rel); }

    void MakeSource() {
        tmp_.write("src/plain.bin", std::string(300 * 1000, 'p'));
        tmp_.write("src/small.txt", "a small file");
        tmp_.write("src/locked.bin", std::string(200 * 1000, 'l'));
        ::chmod(Src("locked.bin").c_str(), 0000);
        tmp_.write("src/tool.bin", std::string(150 * 1000, 't'));
        ::chmod(Src("tool.bin").c_str(), 04755);
        tmp_.write("src/noted.bin", std::string(140 * 1000, 'n'));
        hasNotes_ = ::setxattr(Src("noted.bin").c_str(), "user.velmora.note", "a note", 6, 0) == 0;
        tmp_.write("src/shared.bin", std::string(160 * 1000, 's'));
        ::chmod(Src("shared.bin").c_str(), 0664);
        const std::string acl = AclBytes({{ACL_USER_OBJ, ACL_READ | ACL_WRITE},
                                          {ACL_USER, ACL_READ | ACL_WRITE, kOtherUid},
                                          {ACL_GROUP_OBJ, ACL_READ},
                                          {ACL_MASK, ACL_READ | ACL_WRITE},
                                          {ACL_OTHER, ACL_READ}});
        hasAcl_ =
            ::setxattr(Src("shared.bin").c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;
        if (root_) {
            tmp_.write("src/theirs.bin", std::string(170 * 1000, 'o'));
            ::chown(Src("theirs.bin").c_str(), kOtherUid, kOtherGid);
            ::chmod(Src("theirs.bin").c_str(), 06750);
        }
        // One file under three names (two folders) and a small one under two.
        tmp_.write("src/linked/a.bin", std::string(256 * 1024 + 7, 'h'));
        fs::create_directories(Src("linked/sub"));
        fs::create_hard_link(Src("linked/a.bin"), Src("linked/b.bin"));
        fs::create_hard_link(Src("linked/a.bin"), Src("linked/sub/c.bin"));
        tmp_.write("src/linked/s1.txt", "small, twice");
        fs::create_hard_link(Src("linked/s1.txt"), Src("linked/s2.txt"));
        // Holes at the start, in the middle and at the end; a small one for the small-files copier.
        MakeSparse(Src("holes/large.bin"), 8 * kMiB, {{kMiB, kMiB}, {5 * kMiB, 4096}});
        MakeSparse(Src("holes/ends-with-data.bin"), 3 * kMiB + 100, {{3 * kMiB, 100}});
        MakeSparse(Src("holes/small.bin"), 120 * 1024, {{64 * 1024, 4096}});
        const timespec t[2] = {{0, UTIME_OMIT}, {1400000000, 987654321}};
        for (const auto& e : fs::recursive_directory_iterator(tmp_.file("src")))
            if (e.is_regular_file())
                ::utimensat(AT_FDCWD, e.path().c_str(), t, 0);
        holes_ = FactsOf(Src("holes/large.bin")).Allocated < 4 * kMiB;
    }

    testsupport::TempDir tmp_;
    testsupport::TempDir config_;
    bool root_ = false;
    bool hasNotes_ = false;
    bool hasAcl_ = false;
    bool holes_ = false; // the file system of the temporary folder keeps holes
};

TEST_F(TolvaCopyAttributesTest, KeepsWhatCpKeepsOfTheSameTree) {
    const auto source = TreeFacts(tmp_.file("src"));
    int round = 0;
    for (const PreserveCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string byCp = tmp_.file("cp" + std::to_string(round));
        const std::string byTolva = tmp_.file("tolva" + std::to_string(round));
        ++round;
        std::vector<std::string> cp = {"cp"};
        cp.insert(cp.end(), c.cpArgs.begin(), c.cpArgs.end());
        cp.insert(cp.end(), {tmp_.file("src"), byCp});
        ASSERT_EQ(RunSystemProgram(cp), 0);
        std::vector<std::string> tolva = c.tolvaArgs;
        tolva.insert(tolva.end(), {tmp_.file("src"), byTolva});
        const auto run = testsupport::RunProgram("tolva-copy", tolva);
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        EXPECT_EQ(run.Err, "") << "no attribute of this tree is refused by the file system";

        const auto expected = TreeFacts(byCp);
        const auto got = TreeFacts(byTolva + "/src");
        ASSERT_EQ(got.size(), expected.size());
        EXPECT_EQ(LinkGroups(got), LinkGroups(expected));
        for (const auto& [path, want] : expected) {
            SCOPED_TRACE(path);
            ASSERT_TRUE(got.contains(path));
            const TFileFacts& have = got.at(path);
            const TFileFacts& from = source.at(path);
            EXPECT_EQ(have.Size, from.Size);
            // cp -a --no-preserve=ownership run by root keeps setuid and setgid on a copy it gives to
            // root, turning another user's program into one of root's: those bits stay only with the
            // owner (or group) they were given by.
            mode_t expectedMode = want.Mode;
            if (want.Uid != from.Uid)
                expectedMode &= ~static_cast<mode_t>(S_ISUID);
            if (want.Gid != from.Gid)
                expectedMode &= ~static_cast<mode_t>(S_ISGID);
            EXPECT_EQ(have.Mode, expectedMode) << std::oct << have.Mode << " where cp gives " << want.Mode;
            EXPECT_EQ(have.Uid, want.Uid);
            EXPECT_EQ(have.Gid, want.Gid);
            EXPECT_EQ(have.Attributes, want.Attributes);
            // Times are either the source's, to the nanosecond, or the copy's own, as cp's are.
            const bool cpKeptTime = want.LastWrite.tv_sec == from.LastWrite.tv_sec &&
                                    want.LastWrite.tv_nsec == from.LastWrite.tv_nsec;
            const bool keptTime = have.LastWrite.tv_sec == from.LastWrite.tv_sec &&
                                  have.LastWrite.tv_nsec == from.LastWrite.tv_nsec;
            EXPECT_EQ(keptTime, cpKeptTime);
            // Holes: sparse where cp's copy is, and taking no more room than it does, a block of
            // rounding aside.
            const bool cpSparse = want.Allocated < want.Size;
            EXPECT_EQ(have.Allocated < have.Size, cpSparse) << have.Allocated << " bytes on the disk";
            if (cpSparse) {
                EXPECT_LE(have.Allocated, want.Allocated + 64 * 1024);
            }
        }
        EXPECT_EQ(testsupport::RunProgram("tolva-copy", {"--help"}).ExitCode, 0);
    }
    if (!hasNotes_ || !hasAcl_ || !holes_)
        std::printf("(the temporary folder's file system lacks%s%s%s: those parts were compared empty)\n",
                    hasNotes_ ? "" : " user attributes", hasAcl_ ? "" : " ACLs", holes_ ? "" : " holes");
}

TEST_F(TolvaCopyAttributesTest, AnUnknownPartIsAUsageErrorNamingIt) {
    const auto run = testsupport::RunProgram(
        "tolva-copy", {"--no-preserve=mode,colour", Src("plain.bin"), tmp_.file("out")});
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_NE(run.Err.find("mode,colour"), std::string::npos) << run.Err;
    EXPECT_FALSE(fs::exists(tmp_.file("out")));
}

TEST_F(TolvaCopyAttributesTest, TolvaIniChoosesWhatIsKeptAndTheCommandLineTakesMoreAway) {
    {
        std::ofstream ini(config_.file("tolva.ini"));
        ini << "[ct]\nctPreserve=timestamps,links\n";
    }
    const auto run =
        testsupport::RunProgram("tolva-copy", {"--no-preserve=links", tmp_.file("src"), tmp_.file("out")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const auto got = TreeFacts(tmp_.file("out/src"));
    const mode_t fresh = 0666 & ~[] {
        const mode_t m = ::umask(0);
        ::umask(m);
        return m;
    }();
    EXPECT_EQ(got.at("tool.bin").Mode, fresh) << "mode is not in ctPreserve";
    EXPECT_EQ(got.at("noted.bin").Attributes.count("user.velmora.note"), 0u);
    EXPECT_EQ(got.at("plain.bin").LastWrite.tv_sec, 1400000000) << "timestamps are";
    EXPECT_NE(got.at("linked/a.bin").Inode, got.at("linked/b.bin").Inode)
        << "links taken away by the command";
}

} // namespace
