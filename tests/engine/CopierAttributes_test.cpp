// What every copier keeps of a source besides its bytes, as cp -a keeps it: the permission bits (setuid
// and setgid among them), the owner and group as root, extended attributes and the ACL; and a file system
// that cannot hold one of them gives a warning naming the file, not a failed copy.

#include <gtest/gtest.h>

#include <cstring>
#include <linux/posix_acl.h>
#include <linux/posix_acl_xattr.h>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include "CopierFiles.h"
#include "CopierHarness.h"
#include "platform/MountFixture.h"
#include "support/AclBytes.h"
#include "support/TempDir.h"

namespace {

using namespace coptest;
using testsupport::AclBytes;
using testsupport::TAclEntry;

constexpr int64_t S = 4096;
constexpr int32_t B = static_cast<int32_t>(4 * S);
constexpr uid_t kOtherUid = 4321;
constexpr gid_t kOtherGid = 8765;
constexpr char kAccessAcl[] = "system.posix_acl_access";
constexpr char kDefaultAcl[] = "system.posix_acl_default";
constexpr char kNote[] = "user.velmora.note";

// Group rw through the mask while the owning group's own entry reads only: a copy that takes the mode
// alone loses the other user's entry.
const std::string kSourceAcl = AclBytes({{ACL_USER_OBJ, ACL_READ | ACL_WRITE},
                                         {ACL_USER, ACL_READ | ACL_WRITE, kOtherUid},
                                         {ACL_GROUP_OBJ, ACL_READ},
                                         {ACL_MASK, ACL_READ | ACL_WRITE},
                                         {ACL_OTHER, ACL_READ}});
const std::string kFolderDefaultAcl = AclBytes(
    {{ACL_USER_OBJ, 7}, {ACL_GROUP_OBJ, 7}, {ACL_GROUP, 7, kOtherGid}, {ACL_MASK, 7}, {ACL_OTHER, 0}});

std::string Attribute(const std::string& path, const char* name) {
    char value[1024];
    const ssize_t n = ::lgetxattr(path.c_str(), name, value, sizeof value);
    return n < 0 ? std::string("<none>") : std::string(value, static_cast<size_t>(n));
}

enum class Before { Nothing, FileOfOtherMode, LinkToFileOfOtherMode };

struct AttributeCase {
    const char* name;
    mode_t mode;
    bool otherOwner = false;         // root only: the source belongs to another user and group
    bool note = false;               // a user extended attribute
    bool acl = false;                // an access ACL
    bool defaultAclInFolder = false; // the destination folder hands new files an ACL of its own
    Before before = Before::Nothing;
};

const AttributeCase kCases[] = {
    {"mode 000", 0000},
    {"mode 755", 0755},
    {"setuid 4755", 04755},
    {"setgid 2750", 02750},
    {"owned by another user, setuid", 04755, true},
    {"user attribute", 0640, false, true},
    {"ACL", 0664, false, false, true},
    {"no ACL in a folder with a default ACL", 0640, false, false, false, true},
    {"replaces a file of another mode", 0644, false, false, false, false, Before::FileOfOtherMode},
    {"replaces a link to a file of another mode", 0644, false, true, false, false,
     Before::LinkToFileOfOtherMode},
};

class CopierAttributesTest : public ::testing::TestWithParam<std::tuple<Kind, Plan>> {};

TEST_P(CopierAttributesTest, EveryCopierKeepsWhatCpMinusAKeeps) {
    const auto [kind, plan] = GetParam();
    const bool root = ::geteuid() == 0;
    for (const AttributeCase& c : kCases) {
        SCOPED_TRACE(c.name);
        if (c.otherOwner && !root)
            continue; // only root may give a file away
        testsupport::TempDir dir;
        const std::string source = dir.write("src/a.bin", RandomBytes(B * 5 / 2 + 3, 11));
        const std::string dest = dir.file("dst/a.bin");
        const std::string elsewhere = dir.write("elsewhere.bin", "the link's target");
        ASSERT_EQ(::chmod(elsewhere.c_str(), 0600), 0);
        dir.write("dst/.keep", "");
        if (c.before == Before::FileOfOtherMode) {
            dir.write("dst/a.bin", "old");
            ASSERT_EQ(::chmod(dest.c_str(), 0600), 0);
        } else if (c.before == Before::LinkToFileOfOtherMode) {
            ASSERT_EQ(::symlink(elsewhere.c_str(), dest.c_str()), 0);
        }
        if (c.defaultAclInFolder && ::setxattr(dir.file("dst").c_str(), kDefaultAcl, kFolderDefaultAcl.data(),
                                               kFolderDefaultAcl.size(), 0) != 0)
            continue; // no ACLs on this file system
        if (c.note && ::setxattr(source.c_str(), kNote, "a note", 6, 0) != 0)
            continue; // no user attributes on this file system
        if (c.acl && ::setxattr(source.c_str(), kAccessAcl, kSourceAcl.data(), kSourceAcl.size(), 0) != 0)
            continue;
        if (c.otherOwner) {
            ASSERT_EQ(::chown(source.c_str(), kOtherUid, kOtherGid), 0);
        }
        ASSERT_EQ(::chmod(source.c_str(), c.mode), 0);
        struct stat src {};
        ASSERT_EQ(::stat(source.c_str(), &src), 0);

        const std::vector<int64_t> sizes = {src.st_size};
        CopierRun run(kind, MakeTask(kind, {{source, dest}}, sizes, B, 2, 1, static_cast<int32_t>(S), plan));
        ASSERT_TRUE(run.Start());
        ASSERT_TRUE(run.RunToEnd());
        ASSERT_TRUE(run.Stops().empty());
        if (run.Data()) {
            EXPECT_TRUE(run.Data()->TakeWarnings().empty());
        }

        struct stat dst {};
        ASSERT_EQ(::lstat(dest.c_str(), &dst), 0);
        EXPECT_TRUE(S_ISREG(dst.st_mode)) << "a link at the destination is replaced, never written through";
        EXPECT_EQ(dst.st_mode & 07777, src.st_mode & 07777) << std::oct << (dst.st_mode & 07777);
        if (root) {
            EXPECT_EQ(dst.st_uid, src.st_uid);
            EXPECT_EQ(dst.st_gid, src.st_gid);
        }
        EXPECT_EQ(Attribute(dest, kNote), Attribute(source, kNote));
        EXPECT_EQ(Attribute(dest, kAccessAcl), Attribute(source, kAccessAcl));
        EXPECT_EQ(testsupport::ReadBytes(elsewhere), "the link's target");
        ExpectCopy(source, dest);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Copiers, CopierAttributesTest,
    ::testing::Values(std::make_tuple(Kind::Single, Plan::Classic), std::make_tuple(Kind::Single, Plan::Auto),
                      std::make_tuple(Kind::M, Plan::Classic), std::make_tuple(Kind::M, Plan::Auto),
                      std::make_tuple(Kind::M2, Plan::Classic), std::make_tuple(Kind::M2, Plan::Auto),
                      std::make_tuple(Kind::Small, Plan::Classic)),
    [](const auto& info) {
        return std::string(KindName(std::get<0>(info.param))) + PlanSuffix(std::get<1>(info.param));
    });

// ramfs holds no extended attributes: a source with one is copied there all the same, and the panel is
// told which file stands without it.
class CopierAttributeWarningTest : public MountFixture {};

TEST_F(CopierAttributeWarningTest, AnAttributeTheDestinationCannotHoldIsAWarningNamingTheFile) {
    const std::string ramfs = MountMemoryFs("ramfs", "ramfs");
    ASSERT_FALSE(ramfs.empty());
    for (const Kind kind : {Kind::Single, Kind::M, Kind::M2, Kind::Small}) {
        SCOPED_TRACE(KindName(kind));
        testsupport::TempDir dir;
        const std::string source = dir.write("a.bin", RandomBytes(S + 5, 3));
        if (::setxattr(source.c_str(), kNote, "a note", 6, 0) != 0)
            GTEST_SKIP() << "no user attributes in the temporary folder";
        const std::string dest = ramfs + "/" + KindName(kind) + "/a.bin";
        CopierRun run(
            kind, MakeTask(kind, {{source, dest}}, {S + 5}, B, 2, 0, static_cast<int32_t>(S), Plan::Auto));
        ASSERT_TRUE(run.Start());
        ASSERT_TRUE(run.RunToEnd());
        EXPECT_TRUE(run.Stops().empty()) << "a missing attribute fails no copy";
        ExpectCopy(source, dest);
        std::vector<std::string> warnings;
        if (run.Data())
            warnings = run.Data()->TakeWarnings();
        else
            warnings = run.Worker()->TakeWarnings();
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0].rfind("Warning: " + dest + ": cannot keep its extended attribute " + kNote, 0),
                  0u)
            << warnings[0];
    }
}

} // namespace
