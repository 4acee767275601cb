// Saves keep every extended attribute a map has (user notes, its POSIX ACL, security labels, the
// administrator's trusted attributes) and its exact mode, on tmpfs and on ext4 mounted for the test.

#include "MountFixture.h"
#include "platform/FileSave.h"
#include "platform/TempFiles.h"
#include "support/AclBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <initializer_list>
#include <linux/limits.h>
#include <linux/posix_acl.h>
#include <linux/posix_acl_xattr.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testsupport::ReadBytes;

namespace {

using TAttributes = std::map<std::string, std::string>;
using testsupport::AclBytes;
using testsupport::TAclEntry;

constexpr mode_t kModeBits = 07777;
constexpr char kAccessAcl[] = "system.posix_acl_access";
constexpr char kDefaultAcl[] = "system.posix_acl_default";

// Another user who may write the maps through their ACL but owns none of them, unless a case gives
// them one; and the owner of the maps that are neither root's nor theirs.
constexpr uid_t kWriterUid = 4331;
constexpr gid_t kWriterGid = 4332;
constexpr uid_t kOwnerUid = 4333;
constexpr gid_t kOwnerGid = 4334;

TAttributes AttributesOf(const std::string& path) {
    TAttributes all;
    std::string names(XATTR_LIST_MAX, '\0');
    const ssize_t listed = ::llistxattr(path.c_str(), names.data(), names.size());
    EXPECT_GE(listed, 0) << path;
    for (ssize_t start = 0; start < listed;) {
        const std::string name(names.data() + start);
        std::string value(XATTR_SIZE_MAX, '\0');
        const ssize_t got = ::lgetxattr(path.c_str(), name.c_str(), value.data(), value.size());
        EXPECT_GE(got, 0) << path << " " << name;
        value.resize(static_cast<size_t>(std::max<ssize_t>(got, 0)));
        all[name] = value;
        start += static_cast<ssize_t>(name.size()) + 1;
    }
    return all;
}

TAttributes WithoutPolicyAttributes(TAttributes all) {
    std::erase_if(all, [](const auto& a) {
        return a.first.starts_with("security.") || a.first.starts_with("trusted.");
    });
    return all;
}

constexpr uint16_t kRW = ACL_READ | ACL_WRITE;
constexpr uint16_t kRX = ACL_READ | ACL_EXECUTE;
constexpr uint16_t kRWX = ACL_READ | ACL_WRITE | ACL_EXECUTE;

// The mask grants the group class write that the owning group's own entry has not: a save that takes the
// mode alone gives the group write it never had.
const std::string kMapAcl = AclBytes({{ACL_USER_OBJ, kRW},
                                      {ACL_USER, kRW, kWriterUid},
                                      {ACL_GROUP_OBJ, ACL_READ},
                                      {ACL_MASK, kRW},
                                      {ACL_OTHER, ACL_READ}});
// What a new file in the folder inherits differs from kMapAcl in every entry.
const std::string kFolderDefaultAcl = AclBytes({{ACL_USER_OBJ, kRWX},
                                                {ACL_USER, kRWX, kOwnerUid},
                                                {ACL_GROUP_OBJ, kRX},
                                                {ACL_GROUP, kRWX, kOwnerGid},
                                                {ACL_MASK, kRWX},
                                                {ACL_OTHER, 0}});

const TAttributes kMapAttributes = {
    {"user.velmora.note", std::string("north sheet\0edge", 16)},
    {"user.velmora.empty", ""},
    {"user.velmora.large", std::string(2048, 'L')},
    {"trusted.velmora", "the administrator's"},
    {"security.velmora", "a label"},
};

std::string WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

::testing::AssertionResult SetAttribute(const std::string& path, const std::string& name,
                                        const std::string& value) {
    if (::setxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0) == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << path << " " << name << ": " << std::strerror(errno);
}

// Runs what in a child process as another user and gives its exit status; what returns the child's
// exit code.
int RunAs(uid_t uid, gid_t gid, const std::function<int()>& what) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
            ::_exit(90);
        ::_exit(what());
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

int ExitCode(const platform::Result<void>& r) {
    return r.ok() ? 0 : 1;
}

bool HoldsTempFile(const std::string& dir) {
    for (const auto& e : fs::directory_iterator(dir))
        if (platform::IsTempFileName(e.path().filename().string()))
            return true;
    return false;
}

struct stat StatOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st;
}

class SaveKeepsAttributes : public MountFixture, public ::testing::WithParamInterface<std::string> {
protected:
    std::string MountParamFs() {
        return GetParam() == "ext4" ? MountExt4Image("fs", 32, 4096) : MountMemoryFs(GetParam(), "fs");
    }
};

enum class EWay { SaveFileInPlace, WriteTempLikeThenCommit, WriteFileReplacing };
enum class EWriter { Root, Owner, AnotherUser };

TEST_P(SaveKeepsAttributes, EveryAttributeTheAclAndTheModeAsBefore) {
    const std::string root = MountParamFs();
    ASSERT_FALSE(root.empty()) << "could not mount " << GetParam();
    const std::string probe = WriteFile(root + "/probe", "");
    if (::setxattr(probe.c_str(), "user.velmora.probe", "p", 1, 0) != 0 && errno == ENOTSUP)
        GTEST_SKIP() << "this kernel's " << GetParam() << " has no user attributes";

    const struct Case {
        const char* name;
        EWay way;
        mode_t mode;
        bool acl = false;
        bool folderDefaultAcl = false;
        bool ownedByOwner = false; // kOwnerUid's map rather than the writer's
        bool secondName = false;
        EWriter writer = EWriter::Root;
        bool sameInode = false;
        bool policyAttributesKept = true;
    } cases[] = {
        {.name = "plain map", .way = EWay::SaveFileInPlace, .mode = 0644},
        {.name = "map with an ACL", .way = EWay::SaveFileInPlace, .mode = 0640, .acl = true},
        {.name = "map with an ACL in a folder with a default ACL",
         .way = EWay::SaveFileInPlace,
         .mode = 0640,
         .acl = true,
         .folderDefaultAcl = true},
        {.name = "map without an ACL in a folder with a default ACL",
         .way = EWay::SaveFileInPlace,
         .mode = 0604,
         .folderDefaultAcl = true},
        {.name = "another user's set-user-id and set-group-id map with an ACL",
         .way = EWay::SaveFileInPlace,
         .mode = 06750,
         .acl = true,
         .ownedByOwner = true},
        {.name = "map with a second name, written in place",
         .way = EWay::SaveFileInPlace,
         .mode = 0640,
         .acl = true,
         .folderDefaultAcl = true,
         .secondName = true,
         .sameInode = true},
        {.name = "map written by a user its ACL lets write, who cannot give it its owner: written in place",
         .way = EWay::SaveFileInPlace,
         .mode = 0640,
         .acl = true,
         .ownedByOwner = true,
         .writer = EWriter::AnotherUser,
         .sameInode = true},
        {.name = "map saved by its owner, who may set neither security nor trusted attributes",
         .way = EWay::SaveFileInPlace,
         .mode = 0640,
         .acl = true,
         .writer = EWriter::Owner,
         .policyAttributesKept = false},
        {.name = "renamed map with an ACL in a folder with a default ACL",
         .way = EWay::WriteTempLikeThenCommit,
         .mode = 0640,
         .acl = true,
         .folderDefaultAcl = true},
        {.name = "renamed map without an ACL in a folder with a default ACL",
         .way = EWay::WriteTempLikeThenCommit,
         .mode = 0600,
         .folderDefaultAcl = true},
        {.name = "renamed set-user-id and set-group-id map of another user",
         .way = EWay::WriteTempLikeThenCommit,
         .mode = 06750,
         .acl = true,
         .ownedByOwner = true},
        {.name = "map replaced, with an ACL in a folder with a default ACL",
         .way = EWay::WriteFileReplacing,
         .mode = 0640,
         .acl = true,
         .folderDefaultAcl = true},
        {.name = "map replaced, without an ACL in a folder with a default ACL",
         .way = EWay::WriteFileReplacing,
         .mode = 0644,
         .folderDefaultAcl = true},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = root + "/" + std::to_string(++index);
        fs::create_directory(folder);
        if (c.writer != EWriter::Root) {
            ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
        }
        const std::string map = folder + "/a.map";
        WriteFile(map, "old bytes, longer than the new ones");
        if (c.ownedByOwner) {
            ASSERT_EQ(::chown(map.c_str(), kOwnerUid, kOwnerGid), 0);
        } else if (c.writer == EWriter::Owner) {
            ASSERT_EQ(::chown(map.c_str(), kWriterUid, kWriterGid), 0);
        }
        // After the owner: a change of owner clears the set-id bits.
        ASSERT_EQ(::chmod(map.c_str(), c.mode), 0);
        for (const auto& [name, value] : kMapAttributes) {
            ASSERT_TRUE(SetAttribute(map, name, value));
        }
        if (c.acl) {
            ASSERT_TRUE(SetAttribute(map, kAccessAcl, kMapAcl));
        }
        // Set once the map is there, which would otherwise have inherited it.
        if (c.folderDefaultAcl) {
            ASSERT_TRUE(SetAttribute(folder, kDefaultAcl, kFolderDefaultAcl));
        }
        if (c.secondName)
            fs::create_hard_link(map, folder + "/b.map");
        const struct stat before = StatOf(map);
        const TAttributes attributes = AttributesOf(map);
        ASSERT_EQ(attributes.count(kAccessAcl), c.acl ? 1u : 0u);

        std::string saved = map;
        switch (c.way) {
        case EWay::SaveFileInPlace: {
            const auto save = [&map] { return ExitCode(platform::SaveFileInPlace(map, "new")); };
            const int code = c.writer == EWriter::Root ? save() : RunAs(kWriterUid, kWriterGid, save);
            ASSERT_EQ(code, 0);
            break;
        }
        case EWay::WriteTempLikeThenCommit: {
            platform::TTempFile tmp;
            const platform::Result<void> r = platform::WriteTempLike(folder, "new", map, tmp);
            ASSERT_TRUE(r.ok()) << r.error().Text;
            saved = folder + "/renamed.map";
            ASSERT_TRUE(tmp.Commit(saved, false).ok());
            break;
        }
        case EWay::WriteFileReplacing:
            ASSERT_TRUE(platform::WriteFileReplacing(map, "new").ok());
            break;
        }

        const struct stat after = StatOf(saved);
        EXPECT_EQ(ReadBytes(saved), "new");
        EXPECT_EQ(AttributesOf(saved),
                  c.policyAttributesKept ? attributes : WithoutPolicyAttributes(attributes));
        EXPECT_EQ(after.st_mode & kModeBits, before.st_mode & kModeBits);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        EXPECT_EQ(after.st_ino == before.st_ino, c.sameInode);
        if (c.secondName) {
            EXPECT_EQ(ReadBytes(folder + "/b.map"), "new");
        }
        EXPECT_FALSE(HoldsTempFile(folder));
    }
}

INSTANTIATE_TEST_SUITE_P(FileSystems, SaveKeepsAttributes, ::testing::Values("tmpfs", "ext4"));

// A tmpfs counts attributes against its inode space: with the map's attributes filling it, a new file
// beside the map has no room for them, while the map itself still has its own.
using SaveWithoutRoomForAttributes = MountFixture;

TEST_F(SaveWithoutRoomForAttributes, WritesThroughTheMapOrRefusesButNeverDropsOne) {
    constexpr size_t kFillSize = 512;
    constexpr int kMostFills = 256;
    const struct Case {
        const char* name;
        EWay way;
        bool written; // otherwise refused with the refusal's error, the map as it was
    } cases[] = {
        {"saved", EWay::SaveFileInPlace, true},
        {"replaced", EWay::WriteFileReplacing, true},
        {"renamed", EWay::WriteTempLikeThenCommit, false},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = MountMemoryFs("tmpfs", "full" + std::to_string(++index), "nr_inodes=16");
        ASSERT_FALSE(dir.empty());
        const std::string map = WriteFile(dir + "/a.map", "old");
        const std::string spare = WriteFile(dir + "/spare", "");
        ASSERT_EQ(::chmod(map.c_str(), 0644), 0);
        if (::setxattr(map.c_str(), "user.velmora.note", "n", 1, 0) != 0 && errno == ENOTSUP)
            GTEST_SKIP() << "this kernel's tmpfs has no user attributes";
        const std::string fill(kFillSize, 'f');
        int fillError = 0;
        for (int i = 0; i < kMostFills && fillError == 0; ++i) {
            const std::string name = "user.fill." + std::to_string(i);
            if (::setxattr(map.c_str(), name.c_str(), fill.data(), fill.size(), 0) != 0)
                fillError = errno;
        }
        if (fillError == 0)
            GTEST_SKIP() << "this kernel's tmpfs does not count attributes against its inode space";
        ASSERT_EQ(fillError, ENOSPC);
        // Room for one more file, but not for its attributes.
        fs::remove(spare);
        const struct stat before = StatOf(map);
        const TAttributes attributes = AttributesOf(map);

        platform::Result<void> r;
        platform::TTempFile tmp;
        switch (c.way) {
        case EWay::SaveFileInPlace:
            r = platform::SaveFileInPlace(map, "new");
            break;
        case EWay::WriteFileReplacing:
            r = platform::WriteFileReplacing(map, "new");
            break;
        case EWay::WriteTempLikeThenCommit:
            r = platform::WriteTempLike(dir, "new", map, tmp);
            break;
        }

        EXPECT_EQ(r.ok(), c.written) << (r.ok() ? "" : r.error().Text);
        if (!c.written) {
            EXPECT_EQ(r.code(), ENOSPC);
            EXPECT_EQ(r.error().Path, map);
            EXPECT_NE(r.error().Text.find("user."), std::string::npos) << r.error().Text;
        }
        EXPECT_EQ(ReadBytes(map), c.written ? "new" : "old");
        EXPECT_EQ(AttributesOf(map), attributes);
        EXPECT_EQ(StatOf(map).st_ino, before.st_ino);
        EXPECT_EQ(StatOf(map).st_mode, before.st_mode);
        EXPECT_FALSE(HoldsTempFile(dir));
    }
}

} // namespace
