#include "engine/planning/Planning.h"
#include "engine/planning/SystemFacts.h"
#include "engine/settings/EngineSettings.h"
#include "platform/MountFixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>

using namespace tolva;

namespace {

constexpr int64_t KiB = 1024;
constexpr int64_t MiB = 1024 * KiB;
constexpr int64_t GiB = 1024 * MiB;

// 8 GiB of memory with 4 GiB available, 4096-byte pages and clusters, ample space; drive letters lie on
// the disks the map gives them, paths beginning with two backslashes are network shares.
class Machine : public TSystemQueries {
public:
    int64_t Free = 1024 * GiB;
    int32_t Cluster = 4096;
    bool MemoryKnown = true;
    bool RegistryReadable = true;
    std::map<std::string, int> DiskOf{{"C:", 1}, {"D:", 2}, {"E:", 2}};

    int64_t GetFreeSpace(const std::string&) const override { return Free; }
    bool GetMemoryInfo(int64_t& total, int64_t& avail, int32_t& page) const override {
        total = 8 * GiB;
        avail = 4 * GiB;
        page = 4096;
        return MemoryKnown;
    }
    int32_t GetClusterSize(const std::string&) const override { return Cluster; }
    int SameDevice(const std::string& a, const std::string& b) const override {
        auto da = DiskOf.find(a), db = DiskOf.find(b);
        if (!RegistryReadable || da == DiskOf.end() || db == DiskOf.end())
            return 0;
        return da->second == db->second ? 1 : 2;
    }
    bool IsNetworkPath(const std::string& path) const override { return path.rfind("\\\\", 0) == 0; }
    bool DirectIoRefused(const std::string&) const override { return false; }
    int32_t DirectIoAlignment(const std::string&) const override { return Alignment; }
    int32_t Alignment = 512;
    bool Spins = false;
    bool DiskSpins(const std::string&) const override { return Spins; }
    const TDriveParts& Drives() const override { return drives_; }

private:
    TWindowsDriveParts drives_;
};

// The tests of the classic plan; the default plan has tests of its own below.
TFileCopyTask Task(const std::vector<std::pair<int, int64_t>>& counts, std::string source = "C:\\src",
                   std::string dest = "D:\\dst") {
    TFileCopyTask t;
    t.Settings.ctPlanner = kPlannerClassic;
    int n = 0;
    for (const auto& [count, size] : counts) {
        for (int i = 0; i < count; ++i, ++n) {
            t.FileList.push_back(
                {source + "\\f" + std::to_string(n), dest + "\\f" + std::to_string(n), size});
            t.TotalSize += size;
        }
    }
    t.SourceRoot = std::move(source);
    t.DestRoot = std::move(dest);
    return t;
}

bool Has(const std::vector<std::string>& report, const std::string& line) {
    return std::find(report.begin(), report.end(), line) != report.end();
}

bool HasPrefix(const std::vector<std::string>& report, const std::string& prefix) {
    return std::any_of(report.begin(), report.end(),
                       [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

class Planning : public ::testing::Test {
protected:
    Machine machine;
    std::vector<std::string> report;
};

} // namespace

TEST_F(Planning, HundredFilesOfTenMegabytes) {
    TFileCopyTask t = Task({{100, 10 * MiB}});
    ASSERT_TRUE(BuildProfile(t, report, machine));
    const std::vector<std::string> expected = {
        "MaxRAM choosed 536 870 912",
        "131 072\t0\t0",
        "262 144\t0\t0",
        "524 288\t0\t0",
        "1 048 576\t0\t0",
        "2 097 152\t0\t0",
        "4 194 304\t0\t0",
        "8 388 608\t0\t0",
        "16 777 216\t100\t1",
        "33 554 432\t0\t0",
        "67 108 864\t0\t0",
        "134 217 728\t0\t0",
        "268 435 456\t0\t0",
        "536 870 912\t0\t0",
        "9 223 372 036 854 775 807\t0\t0",
        "Whole blocks = 200",
    };
    EXPECT_EQ(report, expected);
    EXPECT_EQ(t.Profile.Mode, 1);
    EXPECT_EQ(t.Profile.UseM2, 0);
    EXPECT_EQ(t.Profile.BlockSize, 8388608);
    EXPECT_EQ(t.Profile.BlockCount, 64);
    EXPECT_EQ(t.WholeBlocks, 200);
    EXPECT_EQ(t.Profile.ReadFlags, 0x20000080u);
    EXPECT_EQ(t.Profile.WriteFlags, 0x20000080u);
    EXPECT_FALSE(t.Profile.Flush);
    EXPECT_EQ(t.Profile.FileSizeOnCreate, 1);
    EXPECT_EQ(t.FileList[0].ClusterPadding, 0);
    EXPECT_EQ(t.FileList[0].SectorPadding, 0);
}

// The Part's machine with each example task: what the block copier gets.
TEST_F(Planning, BlockCopierChoices) {
    struct Case {
        const char* name;
        TFileCopyTask task;
        int32_t useM2, blockSize, blockCount;
        int64_t wholeBlocks;
        bool wholeBlocksLine;
    };
    Case cases[] = {
        // The class equal to the largest local block is taken.
        {"one file of 1 GiB", Task({{1, GiB}}), 0, 67108864, 8, 16, true},
        // 33554432 exceeds 1/16 of the total; the 300 KiB files hold 1.2 % of the bytes, which chooses M2.
        {"20 x 300 KiB and 10 x 50 MiB", Task({{20, 300 * KiB}, {10, 50 * MiB}}), 1, 16777216, 31, 0, false},
        // One side on a share: the block copier with the LAN's largest block.
        {"1 GiB to a share", Task({{1, GiB}}, "C:\\src", "\\\\srv\\share\\dst"), 0, 16777216, 32, 64, true},
    };
    for (auto& c : cases) {
        report.clear();
        ASSERT_TRUE(BuildProfile(c.task, report, machine)) << c.name;
        EXPECT_EQ(c.task.Profile.Mode, 1) << c.name;
        EXPECT_EQ(c.task.Profile.UseM2, c.useM2) << c.name;
        EXPECT_EQ(c.task.Profile.BlockSize, c.blockSize) << c.name;
        EXPECT_EQ(c.task.Profile.BlockCount, c.blockCount) << c.name;
        EXPECT_EQ(c.task.WholeBlocks, c.wholeBlocks) << c.name;
        EXPECT_EQ(HasPrefix(report, "Whole blocks = "), c.wholeBlocksLine) << c.name;
        if (c.wholeBlocksLine) {
            EXPECT_TRUE(Has(report, "Whole blocks = " + std::to_string(c.wholeBlocks))) << c.name;
        }
    }
}

TEST_F(Planning, SingleThreadWhereBlockCopiesWouldCompete) {
    struct Case {
        const char* name;
        std::string source, dest;
        bool registryReadable;
        int64_t fileSize;
        int32_t blockSize;
        bool failedLine;
    };
    const Case cases[] = {
        {"one disk, two drive letters", "D:\\src", "E:\\dst", true, 10 * MiB, 8388608, false},
        {"registry unreadable", "C:\\src", "D:\\dst", false, 10 * MiB, 8388608, true},
        {"both on shares, LAN block limit", "\\\\a\\s\\src", "\\\\b\\s\\dst", true, GiB, 16777216, false},
    };
    for (const auto& c : cases) {
        report.clear();
        machine.RegistryReadable = c.registryReadable;
        TFileCopyTask t = Task({{1, c.fileSize}}, c.source, c.dest);
        ASSERT_TRUE(BuildProfile(t, report, machine)) << c.name;
        EXPECT_EQ(t.Profile.Mode, 0) << c.name;
        EXPECT_EQ(t.Profile.BlockSize, c.blockSize) << c.name;
        EXPECT_EQ(t.Profile.BlockCount, 1) << c.name;
        EXPECT_EQ(t.Profile.UseM2, 0) << c.name;
        EXPECT_EQ(t.WholeBlocks, 0) << c.name;
        EXPECT_EQ(Has(report, "Failed to RegQuerySameDevice. Single thread mode choosed."), c.failedLine)
            << c.name;
    }
    // A 10 MiB task gets 10 MiB of copy memory.
    report.clear();
    TFileCopyTask t = Task({{1, 10 * MiB}}, "D:\\src", "E:\\dst");
    BuildProfile(t, report, machine);
    EXPECT_EQ(report.front(), "MaxRAM choosed 10 485 760");
}

TEST_F(Planning, PreSizingDecidedPerTask) {
    struct Case {
        int32_t setting;
        const char *source, *dest;
        int32_t expected;
    };
    const Case cases[] = {
        {-1, "C:\\src", "D:\\dst", 1},
        {-1, "C:\\src", "c:\\dst", 0},
        {0, "C:\\src", "D:\\dst", 0},
        {1, "C:\\src", "C:\\dst", 1},
    };
    for (const auto& c : cases) {
        report.clear();
        TFileCopyTask t = Task({{1, 10 * MiB}}, c.source, c.dest);
        t.Settings.ctFileSizeOnCreate = c.setting;
        ASSERT_TRUE(BuildProfile(t, report, machine));
        EXPECT_EQ(t.Profile.FileSizeOnCreate, c.expected) << c.setting << " " << c.source << " -> " << c.dest;
    }
}

TEST_F(Planning, DestinationSpace) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int64_t>> files;
        int64_t free;
        bool ok;
        std::string line;
    };
    const Case cases[] = {
        {"one byte short", {{2, 10 * MiB}}, 20 * MiB - 1, false, "No enough destination space. Critical."},
        {"exactly full, whole clusters",
         {{2, 10 * MiB}},
         20 * MiB,
         false,
         "No enough destination space (with cluster size). Critical."},
        {"exactly full, a part cluster",
         {{1, 10 * MiB}, {1, 1000}},
         10 * MiB + 1000,
         false,
         "No enough destination space (with cluster size). Critical."},
        {"room for the last cluster and one byte", {{1, 10 * MiB}, {1, 1000}}, 10 * MiB + 4097, true, ""},
    };
    for (const auto& c : cases) {
        report.clear();
        machine.Free = c.free;
        TFileCopyTask t = Task(c.files);
        EXPECT_EQ(BuildProfile(t, report, machine), c.ok) << c.name;
        if (!c.ok) {
            EXPECT_EQ(report.back(), c.line) << c.name;
        }
    }
}

TEST_F(Planning, SectorSizeRaisedToThePageSizeOnce) {
    TFileCopyTask first = Task({{1, 10 * MiB + 100}});
    first.Settings.ctSupposedSectorSize = 512;
    ASSERT_TRUE(BuildProfile(first, report, machine));
    EXPECT_EQ(first.Settings.ctSupposedSectorSize, 4096);
    EXPECT_EQ(std::count(report.begin(), report.end(), "ctSupposedSectorSize was set to memory page size."),
              1);
    EXPECT_EQ(first.FileList[0].SectorPadding, 4096 - 100) << "padding to the raised sector size";

    // A later task planned with the settings the first one left finds the size already raised.
    report.clear();
    TFileCopyTask second = Task({{1, 10 * MiB}});
    second.Settings = first.Settings;
    ASSERT_TRUE(BuildProfile(second, report, machine));
    EXPECT_FALSE(Has(report, "ctSupposedSectorSize was set to memory page size."));
}

// Two tasks planned in one process, each with its own settings: neither sees the other's, not even
// the sector size that planning raises.
TEST_F(Planning, EachTaskIsPlannedWithItsOwnSettings) {
    TFileCopyTask few = Task({{100, 10 * MiB}});
    few.Settings.ctMaxBlocks = 16;
    few.Settings.ctSupposedSectorSize = 512;
    TFileCopyTask many = Task({{100, 10 * MiB}});
    ASSERT_TRUE(BuildProfile(few, report, machine));
    ASSERT_TRUE(BuildProfile(many, report, machine));
    EXPECT_EQ(few.Profile.BlockCount, 16);
    EXPECT_EQ(many.Profile.BlockCount, 64);
    EXPECT_EQ(few.Settings.ctSupposedSectorSize, 4096);
    EXPECT_EQ(many.Settings.ctSupposedSectorSize, 65536);
    EXPECT_EQ(many.Profile.BlockSize, 8388608);
}

TEST_F(Planning, SmallFilesTaskIsOnlyFlagged) {
    TFileCopyTask t = Task({{3, 1000}});
    t.SmallFiles = true;
    machine.MemoryKnown = false; // nothing is asked
    ASSERT_TRUE(BuildProfile(t, report, machine));
    EXPECT_EQ(report, std::vector<std::string>{"Small files"});
    EXPECT_TRUE(t.Profile.Flush);
    EXPECT_EQ(t.Profile.BlockCount, 0);
    EXPECT_EQ(t.Profile.BlockSize, 0);
    EXPECT_EQ(t.Profile.ReadFlags, 0u);
    EXPECT_EQ(t.FileList[0].SectorPadding, 0);
}

TEST_F(Planning, QueriesThatFail) {
    machine.MemoryKnown = false;
    TFileCopyTask t = Task({{1, 10 * MiB}});
    EXPECT_FALSE(BuildProfile(t, report, machine));
    EXPECT_EQ(report.back(), "Could not get memory information. Critical.");

    // No cluster size: the sector size stands in for it and planning goes on.
    machine.MemoryKnown = true;
    machine.Cluster = 0;
    report.clear();
    TFileCopyTask u = Task({{1, 10 * MiB + 1}});
    ASSERT_TRUE(BuildProfile(u, report, machine));
    EXPECT_TRUE(Has(report, "Could not calc destination disk cluster size"));
    EXPECT_EQ(u.FileList[0].ClusterPadding, 65535);
}

// Copy memory below two sectors gives class 0 with no block at all: the block copiers cannot run.
TEST_F(Planning, NoBlockFailsWithItsOwnLine) {
    TFileCopyTask t = Task({{1, 100000}}, "C:\\src", "\\\\srv\\share\\dst");
    t.Settings.ctMinRAM = 65536;
    EXPECT_FALSE(BuildProfile(t, report, machine));
    EXPECT_EQ(t.Profile.BlockCount, 0);
    EXPECT_EQ(report.back(), "Block count is 0. Critical.");
}

// Only possible when every file is empty and no small-files task was formed.
TEST_F(Planning, EmptyTaskWeighsNothing) {
    TFileCopyTask t = Task({{2, 0}});
    TWeightTable table = BuildWeightTable(t, 2 * MiB, report);
    ASSERT_EQ(table.size(), 6u);
    for (const auto& c : table)
        EXPECT_EQ(c.Weight, 0.0f);
    EXPECT_EQ(table[0].FileCount, 2);
    EXPECT_EQ(report.front(), "131 072\t2\t0");

    report.clear();
    EXPECT_FALSE(BuildProfile(t, report, machine)) << "copier M would have no block to fill";
    EXPECT_TRUE(Has(report, "Whole blocks = 0"));
}

TEST(PlanningSteps, WeightTableClasses) {
    TFileCopyTask t = Task({{1, 131071}, {1, 131072}, {1, 3 * MiB}});
    std::vector<std::string> report;
    // Copy memory of exactly 2 MiB: classes up to 2 MiB, then the one above it becomes the catch-all.
    TWeightTable table = BuildWeightTable(t, 2 * MiB, report);
    ASSERT_EQ(table.size(), 6u);
    EXPECT_EQ(table[0].BlockSize, 131072);
    EXPECT_EQ(table[0].Blocks, 16);
    EXPECT_EQ(table[0].FileCount, 1) << "a file falls in the first class larger than it";
    EXPECT_EQ(table[1].FileCount, 1);
    EXPECT_EQ(table[4].BlockSize, 2 * MiB);
    EXPECT_EQ(table[5].BlockSize, INT64_MAX);
    EXPECT_EQ(table[5].FileCount, 1);
    EXPECT_EQ(table[5].ClassBytes, 3 * MiB);
    EXPECT_FLOAT_EQ(table[0].Weight, 131071.0f / static_cast<float>(t.TotalSize));
    EXPECT_EQ(report[0], "131 072\t1\t0.038");
    EXPECT_EQ(report[5], "9 223 372 036 854 775 807\t1\t0.923");
}

TEST(PlanningSteps, PaddingsAndWholeBlocks) {
    TFileCopyTask t = Task({{1, 0}, {1, 1}, {1, 4096}, {1, 65537}});
    EXPECT_EQ(ComputePaddings(t, 4096, 65536), 0 + 4096 + 4096 + 69632);
    const int64_t cluster[] = {0, 4095, 0, 4095};
    const int64_t sector[] = {0, 65535, 61440, 65535};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(t.FileList[i].ClusterPadding, cluster[i]) << i;
        EXPECT_EQ(t.FileList[i].SectorPadding, sector[i]) << i;
    }

    std::vector<std::string> report;
    EXPECT_EQ(CountWholeBlocks(t, report), 0);
    EXPECT_TRUE(report.empty()) << "no block size, no line";
    t.Profile.BlockSize = 4096;
    EXPECT_EQ(CountWholeBlocks(t, report), 0 + 1 + 1 + 17);
    EXPECT_EQ(report, std::vector<std::string>{"Whole blocks = 19"});
}

// The running machine's own answers, with the destination on file systems mounted for the test.
using PlanningOnThisMachine = MountFixture;

TEST_F(PlanningOnThisMachine, SourcesAndDestinationsOnMountedFileSystems) {
    std::string ram = MountMemoryFs("ramfs", "ram");
    std::string mem = MountMemoryFs("tmpfs", "mem", "size=16m");
    std::string image = MountExt4Image("img", 64, 4096);
    ASSERT_FALSE(ram.empty() || mem.empty() || image.empty());

    auto plan = [&](const std::string& src, const std::string& destRoot, std::vector<std::string>& report) {
        TFileCopyTask t;
        t.Settings.ctPlanner = kPlannerClassic;
        t.FileList.push_back({src, destRoot + "/a.bin", 1 << 20});
        t.TotalSize = 1 << 20;
        t.SourceRoot = src;
        t.DestRoot = destRoot;
        EXPECT_TRUE(BuildProfile(t, report)) << destRoot;
        return t;
    };

    // From ramfs, which has no direct I/O, to tmpfs, which lies on no disk: both are said, and the copy
    // goes on single-threaded through the cache.
    std::string onRam = tmp_.write("ram/a.bin", std::string(1 << 20, 'r'));
    std::vector<std::string> memReport;
    TFileCopyTask toMem = plan(onRam, mem + "/out", memReport);
    EXPECT_EQ(toMem.Profile.Mode, 0);
    EXPECT_TRUE(Has(memReport, "Failed to RegQuerySameDevice. Single thread mode choosed."));
    EXPECT_TRUE(Has(memReport, "No direct I/O on " + onRam + ": files are copied through the system cache."));
    EXPECT_FALSE(std::filesystem::exists(mem + "/out")) << "planning makes no folder";

    // The image file lies in the temporary folder, on the source's disk.
    std::string onDisk = tmp_.write("src/a.bin", std::string(1 << 20, 'a'));
    std::vector<std::string> imageReport;
    TFileCopyTask toImage = plan(onDisk, image + "/out", imageReport);
    EXPECT_EQ(toImage.Profile.Mode, 0);
    const bool traceable = SameDevice(tmp_.str(), tmp_.str()) == 1;
    EXPECT_EQ(Has(imageReport, "Failed to RegQuerySameDevice. Single thread mode choosed."), !traceable);
    EXPECT_FALSE(HasPrefix(imageReport, "No direct I/O"));
    EXPECT_EQ(toImage.Profile.FileSizeOnCreate, 1);
    for (const auto& e : std::filesystem::directory_iterator(image))
        EXPECT_EQ(e.path().filename(), "lost+found") << "the direct I/O probe leaves nothing behind";
}

// Settings and profiles that could only fail every copy are refused with their reason.
TEST_F(Planning, ProfilesThatCannotRunAreRefusedWithTheirReason) {
    struct Case {
        const char* name;
        int32_t sector, minRam, alignment;
        int32_t forcedBlockCount; // 0: as planned
        std::string reason;       // empty: the plan runs
    };
    const Case cases[] = {
        {"defaults", 4096, 64 * 1024, 512, 0, ""},
        {"sector of 6000 on a 4096-byte device", 6000, 64 * 1024, 4096, 0,
         "ctSupposedSectorSize 6000 is not a multiple of the destination's direct I/O unit 4096. Critical."},
        {"sector of 6144 on a 512-byte device", 6144, 8 * 6144, 512, 0, ""},
        {"ctMinRAM of 0", 4096, 0, 512, 0,
         "Copy memory of 0 bytes does not hold whole sectors of 4096 (ctMinRAM 0 is below one sector of "
         "4096). "
         "Critical."},
        // Doubled up to the copy memory, but never to whole sectors.
        {"ctMinRAM not a whole number of sectors", 4096, 1000, 512, 0,
         "Copy memory of 64000 bytes does not hold whole sectors of 4096 (ctMinRAM 1000 is below one sector "
         "of 4096). Critical."},
        // Above a sector, and still no multiple of one: the value is named with the rule it breaks.
        {"ctMinRAM of 2000000000", 4096, 2000000000, 512, 0,
         "Copy memory of 2000000000 bytes does not hold whole sectors of 4096 (ctMinRAM 2000000000 must be a "
         "multiple of the sector size 4096). Critical."},
        {"a forced ring of 2147483647 blocks", 4096, 64 * 1024, 512, INT32_MAX,
         "Copy memory of 140 737 488 289 792 bytes (2 147 483 647 blocks of 65 536) exceeds the machine's "
         "memory of 8 589 934 592 bytes. Critical."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        machine.Alignment = c.alignment;
        report.clear();
        // One disk: the single-thread copier, whose buffer starts from ctMinRAM.
        TFileCopyTask t = Task({{1, 64 * 1024}}, "C:\\src", "C:\\dst");
        t.Settings.ctSupposedSectorSize = c.sector;
        t.Settings.ctMinRAM = c.minRam;
        bool ok = BuildProfile(t, report, machine);
        if (ok && c.forcedBlockCount > 0) {
            t.Profile.Mode = 1;
            t.Profile.BlockSize = 64 * 1024;
            t.Profile.BlockCount = c.forcedBlockCount;
            report.clear();
            ok = ProfileCanRun(t, report, machine);
        }
        EXPECT_EQ(ok, c.reason.empty());
        if (!c.reason.empty()) {
            ASSERT_FALSE(report.empty());
            EXPECT_EQ(report.back().rfind(c.reason, 0), 0u) << report.back();
        }
    }
}

// The default plan on the test machine: what each mix of files gets.
TEST_F(Planning, DefaultPlanByMixAndPlacement) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int64_t>> files;
        std::string source, dest;
        bool spins;
        int32_t mode, blockSize, blockCount;
        bool direct;
    };
    constexpr int32_t C = 256 * 1024; // the block through the cache
    const Case cases[] = {
        // Large files past the cache in large blocks, as many as the copy memory holds.
        {"large files", {{100, 10 * MiB}}, "C:\\src", "D:\\dst", false, 1, 64 * MiB, 8, true},
        // Mid-size and small files through the cache, packed into small blocks.
        {"many mid-size files", {{2000, 100 * KiB}}, "C:\\src", "D:\\dst", false, 1, C, 64, false},
        // Large files among many smaller ones, or most bytes but not nearly all in large files.
        {"8 MiB and 1000 small", {{1, 8 * MiB}, {1000, 64 * KiB}}, "C:\\s", "D:\\d", false, 1, C, 64, false},
        {"90 MiB and 100 small", {{9, 10 * MiB}, {100, 100 * KiB}}, "C:\\s", "D:\\d", false, 1, C, 64, false},
        // One disk that is not known to spin: still read and written at once.
        {"one disk, not spinning", {{2000, 100 * KiB}}, "C:\\src", "C:\\dst", false, 1, C, 64, false},
        {"one spinning disk", {{10, 10 * MiB}}, "C:\\src", "C:\\dst", true, 0, 64 * MiB, 1, true},
        // Different disks never count as one spinning disk.
        {"two disks, spinning", {{10, 10 * MiB}}, "C:\\src", "D:\\dst", true, 1, 32 * MiB, 3, true},
        {"a share", {{100, 10 * MiB}}, "\\\\server\\share\\src", "D:\\dst", false, 1, 16 * MiB, 32, true},
        // A task smaller than a block gets a block no larger than it needs, not below one sector.
        {"one small file", {{1, 10 * KiB}}, "C:\\src", "D:\\dst", false, 1, 64 * KiB, 32, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        machine.Spins = c.spins;
        TFileCopyTask t = Task(c.files, c.source, c.dest);
        t.Settings.ctPlanner = kPlannerAuto;
        report.clear();
        ASSERT_TRUE(BuildProfile(t, report, machine));
        const TProfile& p = t.Profile;
        EXPECT_TRUE(Has(report, "Planner auto"));
        EXPECT_EQ(p.Mode, c.mode);
        EXPECT_EQ(p.UseM2, c.mode == 1 ? 1 : 0) << "files are packed";
        EXPECT_EQ(p.BlockSize, c.blockSize);
        EXPECT_EQ(p.BlockCount, c.blockCount);
        EXPECT_TRUE(p.SyncAtEnd) << "durable before success";
        EXPECT_EQ(p.WriteBehind, !c.direct);
        EXPECT_EQ((p.ReadFlags & kFileFlagNoBuffering) != 0, c.direct);
        EXPECT_EQ((p.WriteFlags & kFileFlagNoBuffering) != 0, c.direct);
        EXPECT_EQ(HasPrefix(report, "Direct I/O: "), c.direct);
        EXPECT_EQ(HasPrefix(report, "System cache: "), !c.direct);
        EXPECT_EQ(HasPrefix(report, "Files below "), !c.direct) << "small files wait for the flush";
        EXPECT_TRUE(HasPrefix(report, "Requests in flight: ")) << "the report says what is in flight";
        int64_t sectorPadding = 0;
        for (const auto& f : t.FileList)
            sectorPadding += f.SectorPadding;
        if (!c.direct) {
            EXPECT_EQ(sectorPadding, 0) << "nothing is padded through the cache";
            EXPECT_EQ(p.FileSizeOnCreate, 0);
        }
        EXPECT_LE(int64_t{p.BlockSize} * p.BlockCount, std::max<int64_t>(512 * MiB, 2 * int64_t{p.BlockSize}))
            << "the ring stays within the copy memory";
    }
}
