#include "MountFixture.h"
#include "platform/Disks.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

namespace fs = std::filesystem;
using namespace platform;

namespace {

// Whether this machine's root file system can be traced to a disk (not so in some containers).
bool RootIsTraceable() {
    struct stat st {};
    ::stat("/", &st);
    return !WholeDisksOf(::major(st.st_dev), ::minor(st.st_dev)).empty();
}

} // namespace

TEST(Disks, CanonicalPathResolvesLinksAndKeepsTheMissingTail) {
    testsupport::TempDir dir;
    fs::create_directories(dir.file("real/sub"));
    fs::create_directory_symlink(dir.file("real"), dir.file("link"));
    std::string real = fs::canonical(dir.path()).string() + "/real";
    EXPECT_EQ(CanonicalPath(dir.file("link/sub")), real + "/sub");
    EXPECT_EQ(CanonicalPath(dir.file("link/new/deeper/f.bin")), real + "/new/deeper/f.bin");
    EXPECT_EQ(CanonicalPath(dir.file("link/./sub/../new/")), real + "/new");
    EXPECT_EQ(CanonicalPath("/"), "/");
}

TEST(Disks, TheFolderCacheAnswersAsTheWholeResolutionDoes) {
    namespace fs = std::filesystem;
    testsupport::TempDir dir;
    fs::create_directories(dir.path() / "real/sub");
    dir.write("real/sub/a.bin", "x");
    dir.write("elsewhere/target.bin", "y");
    fs::create_directory_symlink(dir.path() / "real", dir.path() / "via");
    fs::create_symlink(dir.path() / "elsewhere/target.bin", dir.path() / "real/sub/link.bin");

    platform::CanonicalPathCache cache;
    for (const char* rel : {"real/sub/a.bin", "via/sub/a.bin", "via/sub/new.bin", "via/missing/deeper/x.bin",
                            "real/sub/link.bin", "via/sub/../sub/a.bin", "via/sub/", "via/sub/."}) {
        std::string p = dir.file(rel);
        // Twice: the second answer comes from the cache.
        EXPECT_EQ(cache.Resolve(p), platform::CanonicalPath(p)) << rel;
        EXPECT_EQ(cache.Resolve(p), platform::CanonicalPath(p)) << rel;
    }
}

TEST(Disks, RootFileSystem) {
    struct statvfs s {};
    ASSERT_EQ(::statvfs("/", &s), 0);
    EXPECT_EQ(MountPointOf("/"), "/");
    EXPECT_GT(FreeSpace("/"), 0);
    EXPECT_EQ(ClusterSize("/"), static_cast<int32_t>(s.f_bsize));
    EXPECT_FALSE(IsNetworkPath("/"));
    EXPECT_EQ(SameDisk("/", "/"), RootIsTraceable() ? 1 : 0);
}

TEST(Disks, NetworkFileSystemTypes) {
    for (const char* t : {"nfs", "nfs4", "cifs", "smb3", "fuse.sshfs", "9p", "ceph"})
        EXPECT_TRUE(IsNetworkFsType(t)) << t;
    for (const char* t : {"ext4", "tmpfs", "vfat", "btrfs", "fuse", "overlay", ""})
        EXPECT_FALSE(IsNetworkFsType(t)) << t;
}

using DiskMounts = MountFixture;

TEST_F(DiskMounts, MemoryFileSystemIsMeasuredButHasNoDisk) {
    std::string t = MountMemoryFs("tmpfs", "mem", "size=16m");
    ASSERT_FALSE(t.empty());
    std::string inside = t + "/not/made/yet/file.bin";
    EXPECT_EQ(MountPointOf(inside), CanonicalPath(t));
    EXPECT_EQ(MountPointOf(tmp_.str()), MountPointOf(fs::path(tmp_.str()).parent_path().string()))
        << "the folder that holds the mount is not inside it";
    EXPECT_GT(FreeSpace(inside), 15 << 20);
    EXPECT_LE(FreeSpace(inside), 16 << 20);
    EXPECT_EQ(ClusterSize(inside), 4096);
    EXPECT_FALSE(IsNetworkPath(inside));
    EXPECT_EQ(SameDisk(t, "/"), 0) << "cannot tell";
    EXPECT_EQ(SameDisk("/", t), 0);
}

TEST_F(DiskMounts, LoopImagesLieOnTheDiskOfTheirBackingFile) {
    std::string a = MountExt4Image("a", 32, 1024);
    std::string b = MountExt4Image("b", 32, 2048);
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());

    EXPECT_EQ(MountPointOf(a + "/x/y"), CanonicalPath(a));
    EXPECT_EQ(ClusterSize(a), 1024);
    EXPECT_EQ(ClusterSize(b + "/missing"), 2048);
    EXPECT_GT(FreeSpace(a), 20 << 20);
    EXPECT_LT(FreeSpace(a), 32 << 20);

    // Both images are files in the temporary folder, so both mounts share its disk.
    const int expected = SameDisk(tmp_.str(), tmp_.str()) == 1 ? 1 : 0;
    EXPECT_EQ(SameDisk(a, b), expected);
    EXPECT_EQ(SameDisk(a, tmp_.str()), expected);

    // A file written on one mount takes space there and not on the other.
    int64_t freeB = FreeSpace(b);
    std::ofstream(a + "/big", std::ios::binary) << std::string(4 << 20, 'x');
    ::sync();
    EXPECT_LT(FreeSpace(a), 28 << 20);
    EXPECT_EQ(FreeSpace(b), freeB);
}

// Disk tracing through a sysfs tree built in a temporary folder: partitions, device-mapper, md and loop
// devices, and chains that break off.
class DiskTracing : public ::testing::Test {
protected:
    void SetUp() override {
        Device("pci/block/sda", "8:0");
        Device("pci/block/sda/sda1", "8:1", true);
        Device("pci/block/sdb", "8:16");
        Device("pci/block/sdb/sdb1", "8:17", true);
        Device("virtual/block/dm-0", "253:0");
        Slave("virtual/block/dm-0", "pci/block/sda/sda1");
        Device("virtual/block/md0", "9:0");
        Slave("virtual/block/md0", "pci/block/sda/sda1");
        Slave("virtual/block/md0", "pci/block/sdb/sdb1");
        Device("virtual/block/md1", "9:1");
        Slave("virtual/block/md1", "pci/block/sda/sda1");
        Slave("virtual/block/md1", "virtual/block/gone");
        fs::create_directories(root("devices/virtual/block/gone"));
        std::ofstream(root("devices/virtual/block/gone/dev")) << "250:0\n";

        // loop0's backing file is a real file; its real device is made to stand for sdb in this tree.
        backing_ = tmp_.write("backing.img", "x");
        struct stat st {};
        ::stat(backing_.c_str(), &st);
        backingDev_ = std::to_string(::major(st.st_dev)) + ":" + std::to_string(::minor(st.st_dev));
        Device("virtual/block/loop0", "7:0");
        fs::create_directories(root("devices/virtual/block/loop0/loop"));
        std::ofstream(root("devices/virtual/block/loop0/loop/backing_file")) << backing_ << "\n";
        fs::create_directory_symlink("../../devices/pci/block/sdb/sdb1", root("dev/block/" + backingDev_));
        Device("virtual/block/loop1", "7:1");
        fs::create_directories(root("devices/virtual/block/loop1/loop"));
        std::ofstream(root("devices/virtual/block/loop1/loop/backing_file"))
            << tmp_.file("deleted.img") << "\n";
    }

    std::string root(const std::string& rel) const { return tmp_.file("sys/" + rel); }

    void Device(const std::string& rel, const std::string& devno, bool partition = false) {
        fs::create_directories(root("devices/" + rel));
        std::ofstream(root("devices/" + rel + "/dev")) << devno << "\n";
        if (partition)
            std::ofstream(root("devices/" + rel + "/partition")) << "1\n";
        fs::create_directories(root("dev/block"));
        fs::create_directory_symlink("../../devices/" + rel, root("dev/block/" + devno));
    }
    void Slave(const std::string& holder, const std::string& slave) {
        fs::create_directories(root("devices/" + holder + "/slaves"));
        auto name = fs::path(slave).filename().string();
        fs::create_directory_symlink(root("devices/" + slave), root("devices/" + holder + "/slaves/" + name));
    }

    testsupport::TempDir tmp_;
    std::string backing_;
    std::string backingDev_;
};

TEST_F(DiskTracing, EachKindOfDeviceLeadsToItsWholeDisks) {
    struct Case {
        unsigned major, minor;
        std::vector<std::string> disks;
    };
    const Case cases[] = {
        {8, 0, {"sda"}},        // a whole disk
        {8, 1, {"sda"}},        // its partition
        {253, 0, {"sda"}},      // device-mapper over a partition
        {9, 0, {"sda", "sdb"}}, // md over partitions of two disks
        {7, 0, {"sdb"}},        // loop over a file on sdb1
        {7, 1, {}},             // loop whose backing file is gone
        {9, 1, {}},             // md with one member that cannot be traced
        {0, 50, {}},            // no block device (tmpfs, proc, ...)
    };
    for (const auto& c : cases)
        EXPECT_EQ(WholeDisksOf(c.major, c.minor, tmp_.file("sys")), c.disks) << c.major << ":" << c.minor;
}
