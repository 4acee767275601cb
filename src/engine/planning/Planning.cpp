/*
 * Turns a copy task's file sizes and the machine's facts into a profile that a copier can run, or
 * refuses the task. A small-files task is accepted at once; for others BuildProfile checks free
 * space, settles copy memory and sector size and fills the paddings, then hands over to PlanAuto
 * or picks a copier itself. For a block copier, BuildWeightTable spreads the bytes over size
 * classes and ChooseBlocks takes one. The order matters: the sector size, once raised, feeds the
 * paddings, the classes and the closing test in ProfileCanRun. System facts come only through
 * TSystemQueries, so a caller can plan for another machine.
 */
#include "engine/planning/Planning.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "engine/planning/AutoPlan.h"
#include "engine/planning/SystemFacts.h"
#include "engine/progress/ProgressTexts.h"

namespace tolva {
namespace {

class NativeQueries : public TSystemQueries {
public:
    // The tolva:: qualifier is needed here and below: an unqualified call would find the member of
    // the same name and recurse without end.
    int64_t GetFreeSpace(const std::string& path) const override { return tolva::GetFreeSpace(path); }
    bool GetMemoryInfo(int64_t& totalPhys, int64_t& availPhys, int32_t& pageSize) const override {
        return tolva::GetMemoryInfo(totalPhys, availPhys, pageSize);
    }
    int32_t GetClusterSize(const std::string& path) const override { return tolva::GetClusterSize(path); }
    int SameDevice(const std::string& a, const std::string& b) const override {
        return tolva::SameDevice(a, b);
    }
    bool IsNetworkPath(const std::string& path) const override { return tolva::IsNetworkPath(path); }
    bool DirectIoRefused(const std::string& path) const override { return platform::DirectIoRefused(path); }
    int32_t DirectIoAlignment(const std::string& path) const override {
        return platform::DirectIoAlignment(path);
    }
    bool DiskSpins(const std::string& path) const override { return platform::DiskSpins(path); }
    // The reference is into this object, so it must not outlive the queries it came from.
    const TDriveParts& Drives() const override { return *drives_; }

private:
    std::unique_ptr<TDriveParts> drives_ = NativeDriveParts();
};

// The weight with at most three decimals and no trailing zeros: 0.012, 1, 0.
std::string WeightText(float w) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3f", static_cast<double>(w));
    std::string s = buf;
    // Three decimals are printed, so the loop stops at the decimal point at the latest: 1.000
    // becomes "1." here and "1" below, and 0.000 ends as "0".
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.')
        s.pop_back();
    return s;
}

// The bytes that bring size up to the next multiple of unit: 10000 with a unit of 4096 gives 3 *
// 4096 - 10000 = 2288. An exact multiple, and so an empty file, needs none.
int64_t Padding(int64_t size, int64_t unit) {
    // A unit of 0 or less (a setting out of its range) pads nothing rather than dividing by zero.
    if (unit <= 0 || size % unit == 0)
        return 0;
    return (size / unit + 1) * unit - size;
}

} // namespace

// When even minRam fails the limits it is still returned, so the result can exceed them. With
// minRam 1 MiB, maxRam 64 MiB, a 10 MiB task and maxBlock 32 MiB, the candidates 1, 2, 4 and 8 MiB
// pass, 16 MiB is above the total, and 8 MiB is returned.
int32_t SingleThreadBufferSize(int64_t minRam, int64_t maxRam, int64_t totalSize, int64_t maxBlock) {
    int64_t b = minRam;
    int64_t chosen = minRam;
    // A candidate of 0 or less would never grow.
    while (b > 0 && b <= INT32_MAX && b < maxRam && b < totalSize && b <= maxBlock) {
        chosen = b;
        b *= 2;
    }
    return static_cast<int32_t>(chosen);
}

namespace {

// Steps of the block-size choice for a block copier. Returns false when no class was taken or copier M
// would have no whole blocks.
bool ChooseBlocks(TFileCopyTask& task, const TWeightTable& table, int64_t maxBlock,
                  std::vector<std::string>& report) {
    TProfile& profile = task.Profile;
    const EngineSettings& settings = task.Settings;
    // 0 asks for copier M, 1 for M2, and -1 leaves the choice to the weights below. Either way the
    // profile ends with 0 or 1 when this function succeeds.
    profile.UseM2 = settings.ctMultiThreadM2;
    float sum = 0;
    int pending = -1;
    int taken = -1;
    // BuildWeightTable gives at least two classes, and its last one has size INT64_MAX and no
    // blocks: a place for large files, not a usable block size.
    const int last = static_cast<int>(table.size()) - 2; // the last class is never taken
    for (int i = 0; i <= last && taken < 0; ++i) {
        // The running sum is the share of bytes in files smaller than this class. Say the low,
        // high and M2 limits are 0.1, 0.5 and 0.3 and the weights 0.05, 0.1 and 0.2, with UseM2 at
        // -1. The second sum, 0.15, passes the low limit only, so class 1 becomes pending; the
        // third, 0.35, passes the M2 limit, so M is chosen with class 1, unless a size limit below
        // ended the walk first.
        sum += table[i].Weight;
        const int previous = std::max(i - 1, 0);
        if (profile.UseM2 != 1) {
            const bool pendingBefore = pending != -1;
            if (!pendingBefore && sum > settings.ctLowWeight) {
                // A sum that jumps past ctHighWeight in one step means much of the data is smaller
                // than this class, so the class before it is used.
                const int k = sum < settings.ctHighWeight ? i : previous;
                if (profile.UseM2 == 0) {
                    taken = k;
                    break;
                }
                if (profile.UseM2 == -1) {
                    if (sum > settings.ctMinM2Weight) {
                        profile.UseM2 = 0;
                        taken = k;
                        break;
                    }
                    pending = k;
                }
            } else if (pendingBefore && sum > settings.ctMinM2Weight) {
                profile.UseM2 = 0;
                taken = pending;
                break;
            }
        }
        // These limits count only while the weights have settled nothing, and they override a
        // pending class. Blocks get larger and fewer with each class, so at the first class that
        // breaks a limit the one before is the last that kept them all; the first class has none
        // before it and stands for itself.
        const TWeightEntry& c = table[i];
        // One branch per rule of the table, even where two rules end alike.
        if (c.Blocks < settings.ctMinBlocks)
            taken = previous; // NOLINT(bugprone-branch-clone)
        else if (c.BlockSize > maxBlock)
            taken = previous;
        else if (c.BlockSize == maxBlock)
            taken = i;
        else if (static_cast<double>(c.BlockSize) >
                 static_cast<double>(task.TotalSize) * static_cast<double>(settings.ctBlockSizeToTotalSize))
            taken = previous;
    }
    if (taken < 0)
        return false;

    // BlockSize must be set before CountWholeBlocks, which divides by the profile's value and not
    // by the table's.
    profile.BlockSize = static_cast<int32_t>(table[taken].BlockSize);
    profile.BlockCount = table[taken].Blocks;
    bool result = true;
    if (profile.UseM2 == 0) {
        // With M the count is also a test: a task of empty files only needs no blocks, and
        // planning fails.
        task.WholeBlocks = CountWholeBlocks(task, report);
        result = task.WholeBlocks > 0;
    }
    if (!result)
        return false;

    if (profile.UseM2 == -1) {
        // Left to choose and no share decided it: M2 when the files smaller than the chosen block
        // hold more than ctLowWeight of the bytes.
        profile.UseM2 = 0;
        sum = 0;
        for (int i = 0; i <= last; ++i) {
            sum += table[i].Weight;
            // The class of the chosen block ends the loop before its sum is compared, so only
            // smaller classes count. For a 64 KiB block those are the files under 32 KiB.
            if (table[i].BlockSize >= profile.BlockSize)
                break;
            if (sum > settings.ctLowWeight) {
                profile.UseM2 = 1;
                break;
            }
        }
        if (profile.UseM2 == 0) {
            task.WholeBlocks = CountWholeBlocks(task, report);
            result = task.WholeBlocks > 0;
        }
    }
    // The table's count is all that the copy memory holds; ctMaxBlocks caps it last, so the
    // ctMinBlocks test above saw the uncapped number.
    profile.BlockCount = std::min(profile.BlockCount, settings.ctMaxBlocks);
    return result;
}

} // namespace

void ReportDirectIoRefused(const TFileCopyTask& task, std::vector<std::string>& report,
                           const TSystemQueries& system) {
    // Said once per task: the copy goes on through the cache where direct I/O is refused.
    std::vector<std::string> cached;
    // The first file stands for the whole source; an empty list leaves the source unasked.
    if (!task.FileList.empty() && system.DirectIoRefused(task.FileList[0].Source))
        cached.push_back(task.SourceRoot);
    if (system.DirectIoRefused(task.DestRoot))
        cached.push_back(task.DestRoot);
    if (!cached.empty())
        report.push_back("No direct I/O on " + cached.front() +
                         (cached.size() > 1 ? " and " + cached.back() : "") +
                         ": files are copied through the system cache.");
}

std::unique_ptr<TSystemQueries> NativeSystemQueries() {
    return std::make_unique<NativeQueries>();
}

// Only cluster padding enters the total, since that is what the files occupy on the destination. A
// file of 10000 bytes with clusters of 4096 and sectors of 512 gets paddings of 2288 and 240 and
// adds 12288.
int64_t ComputePaddings(TFileCopyTask& task, int64_t cluster, int64_t sector) {
    int64_t total = 0;
    for (auto& f : task.FileList) {
        f.ClusterPadding = Padding(f.Size, cluster);
        f.SectorPadding = Padding(f.Size, sector);
        total += f.Size + f.ClusterPadding;
    }
    return total;
}

// With sectors of 4096 and maxRam 65536 the classes are 8192, 16384, 32768 and 65536 with 8, 4, 2
// and 1 blocks, and then the first size above maxRam, which is turned into the class for all
// larger files.
TWeightTable BuildWeightTable(const TFileCopyTask& task, int64_t maxRam, std::vector<std::string>& report) {
    TWeightTable table;
    int64_t size = 2 * static_cast<int64_t>(task.Settings.ctSupposedSectorSize);
    for (;;) {
        TWeightEntry e;
        e.BlockSize = size;
        e.Blocks = size > 0 ? static_cast<int32_t>(std::min<int64_t>(maxRam / size, INT32_MAX)) : 0;
        table.push_back(e);
        // A class size of 0 or less (a sector-size setting out of its range) would never end the table.
        if (size > maxRam || size <= 0 || size > INT64_MAX / 2)
            break;
        size *= 2;
    }
    // When the first class already exceeds maxRam, another is added to take the large files, so
    // that the first keeps its real size.
    if (table.size() < 2)
        table.push_back(TWeightEntry{});
    table.back().BlockSize = INT64_MAX;
    table.back().Blocks = 0;

    for (const auto& f : task.FileList) {
        for (auto& c : table) {
            // The comparison is strict: a file of 8191 bytes goes to the 8192 class, one of 8192
            // bytes to the 16384 class.
            if (c.BlockSize > f.Size) {
                c.FileCount += 1;
                c.ClassBytes += f.Size;
                break;
            }
        }
    }
    for (auto& c : table) {
        // An empty task has nothing to weigh: every class weighs 0.
        c.Weight =
            task.TotalSize > 0
                ? static_cast<float>(static_cast<double>(c.ClassBytes) / static_cast<double>(task.TotalSize))
                : 0.0f;
        report.push_back(FormatCount(c.BlockSize) + "\t" + std::to_string(c.FileCount) + "\t" +
                         WeightText(c.Weight));
    }
    return table;
}

int64_t CountWholeBlocks(const TFileCopyTask& task, std::vector<std::string>& report) {
    const int64_t block = task.Profile.BlockSize;
    if (block == 0)
        return 0;
    int64_t count = 0;
    for (const auto& f : task.FileList) {
        // Each file is rounded up by itself: with blocks of 65536, files of 100000 and 10 bytes
        // need 2 + 1 = 3. Empty files need none.
        if (block > 0 && f.Size > 0)
            count += (f.Size + block - 1) / block;
    }
    report.push_back("Whole blocks = " + std::to_string(count));
    return count;
}

bool BuildProfile(TFileCopyTask& task, std::vector<std::string>& report, const TSystemQueries& system) {
    TProfile& profile = task.Profile;
    EngineSettings& settings = task.Settings;
    profile.Verify = settings.ctVerify != 0;
    // Small files skip every later step, the space check included, and keep whatever block values
    // the profile had; ProfileCanRun lets them through as well.
    if (task.SmallFiles) {
        profile.Flush = true;
        report.push_back("Small files");
        return true;
    }

    const int64_t freeSpace = system.GetFreeSpace(task.DestRoot);
    if (task.TotalSize > freeSpace) {
        report.push_back("No enough destination space. Critical.");
        return false;
    }

    int64_t totalPhys = 0, availPhys = 0;
    int32_t pageSize = 0;
    if (!system.GetMemoryInfo(totalPhys, availPhys, pageSize)) {
        report.push_back("Could not get memory information. Critical.");
        return false;
    }

    // The smallest of an eighth of the memory, ctMaxRAM, half the available memory and the task's
    // size wins, but ctMinRAM is applied last and overrides them all. With 16 GiB installed, 1 GiB
    // available and a 100 MiB task, the value goes from 2 GiB to 512 MiB to 100 MiB, if the two
    // settings do not interfere.
    int64_t maxRam = totalPhys / 8;
    if (maxRam > settings.ctMaxRAM)
        maxRam = settings.ctMaxRAM;
    if (availPhys / 2 < maxRam)
        maxRam = availPhys / 2;
    if (task.TotalSize < maxRam)
        maxRam = task.TotalSize;
    if (maxRam < settings.ctMinRAM)
        maxRam = settings.ctMinRAM;
    report.push_back("MaxRAM choosed " + FormatCount(maxRam));

    // Must come before the paddings and the weight table, which use the raised value. As unsigned,
    // a negative setting looks large and is not raised here; later checks refuse it.
    if (static_cast<uint32_t>(settings.ctSupposedSectorSize) < static_cast<uint32_t>(pageSize)) {
        settings.ctSupposedSectorSize = pageSize;
        report.push_back("ctSupposedSectorSize was set to memory page size.");
    }

    int64_t cluster = system.GetClusterSize(task.DestRoot);
    if (cluster == 0) {
        report.push_back("Could not calc destination disk cluster size");
        cluster = settings.ctSupposedSectorSize;
    }
    // The call also fills the paddings in the task, for either planner, so it must stay ahead of
    // the branch below. Rounded sizes that exactly equal the free space are refused too.
    if (ComputePaddings(task, cluster, settings.ctSupposedSectorSize) >= freeSpace) {
        report.push_back("No enough destination space (with cluster size). Critical.");
        return false;
    }

    const TDriveParts& drives = system.Drives();
    const std::string sourceDrive = drives.DrivePart(task.SourceRoot);
    const std::string destDrive = drives.DrivePart(task.DestRoot);
    const bool destNet = system.IsNetworkPath(task.DestRoot);
    const bool sourceNet = system.IsNetworkPath(task.SourceRoot);
    if (settings.ctPlanner != kPlannerClassic) {
        TPlanGround ground;
        ground.MaxRam = maxRam;
        ground.Cluster = cluster;
        ground.Network = destNet || sourceNet;
        ground.MaxBlock = ground.Network ? settings.ctMaxBlockSizeLAN : settings.ctMaxBlockSizeLocal;
        // A network copy never asks for the disks and leaves 0, the same value as "cannot tell".
        ground.SameDevice = ground.Network ? 0 : system.SameDevice(sourceDrive, destDrive);
        ground.DrivesDiffer = drives.Compare(sourceDrive, destDrive) != 0;
        if (!PlanAuto(task, ground, report, system))
            return false;
        return ProfileCanRun(task, report, system);
    }
    // Mode 0 is the single-thread copier, 1 a block copier. A block copier is picked only when the
    // sides are known to be apart: one of them on the network, or two different local disks.
    int64_t maxBlock = 0;
    if (destNet && sourceNet) {
        profile.Mode = 0;
        maxBlock = settings.ctMaxBlockSizeLAN;
    } else if (destNet || sourceNet) {
        profile.Mode = 1;
        maxBlock = settings.ctMaxBlockSizeLAN;
    } else {
        maxBlock = settings.ctMaxBlockSizeLocal;
        switch (system.SameDevice(sourceDrive, destDrive)) {
        case 2:
            profile.Mode = 1;
            break;
        case 1:
            profile.Mode = 0;
            break;
        default:
            report.push_back("Failed to RegQuerySameDevice. Single thread mode choosed.");
            profile.Mode = 0;
            break;
        }
    }

    profile.ReadFlags = profile.WriteFlags = kFileFlagNoBuffering | kFileAttributeNormal;
    profile.Flush = false;
    ReportDirectIoRefused(task, report, system);

    // -1 leaves the choice to planning: 1 when the drive parts differ, 0 when they are the same.
    if (settings.ctFileSizeOnCreate == -1)
        profile.FileSizeOnCreate = drives.Compare(sourceDrive, destDrive) != 0 ? 1 : 0;
    else
        profile.FileSizeOnCreate = settings.ctFileSizeOnCreate;

    // One buffer serves the single-thread copier, so it needs no weight table and no whole-block
    // count.
    if (profile.Mode == 0) {
        profile.BlockSize = SingleThreadBufferSize(settings.ctMinRAM, maxRam, task.TotalSize, maxBlock);
        profile.BlockCount = 1;
        return ProfileCanRun(task, report, system);
    }

    TWeightTable table = BuildWeightTable(task, maxRam, report);
    if (!ChooseBlocks(task, table, maxBlock, report))
        return false;
    if (profile.BlockCount < 1) {
        // The copy memory holds not even one block of the smallest class: the block copiers cannot run.
        report.push_back("Block count is 0. Critical.");
        return false;
    }
    return ProfileCanRun(task, report, system);
}

bool BuildProfile(TFileCopyTask& task, std::vector<std::string>& report) {
    // The temporary queries object lives until the call returns, which is as long as the reference
    // is used.
    return BuildProfile(task, report, *NativeSystemQueries());
}

namespace {

// Which setting makes a buffer or block that is no whole number of sectors, and the rule it breaks.
std::string WholeSectorsRule(const TFileCopyTask& task) {
    // Asked only after the whole-sector test has failed. Doubling keeps a multiple of the sector
    // size a multiple, so a bad single-thread buffer is traced back to ctMinRAM.
    const int64_t sector = task.Settings.ctSupposedSectorSize;
    const int64_t minRam = task.Settings.ctMinRAM;
    if (sector <= 0)
        return "ctSupposedSectorSize " + std::to_string(sector) + " must be above 0";
    if (task.Profile.Mode != 0)
        return "every block must be a whole number of sectors";
    // The single-thread buffer is ctMinRAM doubled while it fits.
    if (minRam < sector)
        return "ctMinRAM " + std::to_string(minRam) + " is below one sector of " + std::to_string(sector);
    return "ctMinRAM " + std::to_string(minRam) + " must be a multiple of the sector size " +
           std::to_string(sector);
}

} // namespace

bool ProfileCanRun(const TFileCopyTask& task, std::vector<std::string>& report,
                   const TSystemQueries& system) {
    if (task.SmallFiles)
        return true;
    const TProfile& profile = task.Profile;
    const int64_t sector = task.Settings.ctSupposedSectorSize;
    // Reads and writes past the cache that are not whole units of the device fail, every one of them.
    if ((profile.WriteFlags & kFileFlagNoBuffering) != 0 && !system.DirectIoRefused(task.DestRoot)) {
        const int64_t unit = system.DirectIoAlignment(task.DestRoot);
        // A unit of 0 (unknown) or 1 (no demand) passes. Sectors of 4096 suit a unit of 512, but
        // sectors of 512 do not suit a unit of 4096.
        if (unit > 1 && (sector <= 0 || sector % unit != 0)) {
            report.push_back("ctSupposedSectorSize " + std::to_string(sector) +
                             " is not a multiple of the destination's direct I/O unit " +
                             std::to_string(unit) + ". Critical.");
            return false;
        }
    }
    // The sector is tested first, so the remainder never divides by zero. The size comparison is
    // needed because a BlockSize of 0 would pass the remainder test.
    if (sector <= 0 || profile.BlockSize < sector || profile.BlockSize % sector != 0) {
        report.push_back("Copy memory of " + std::to_string(profile.BlockSize) +
                         " bytes does not hold whole sectors of " + std::to_string(sector) + " (" +
                         WholeSectorsRule(task) + "). Critical.");
        return false;
    }
    int64_t totalPhys = 0, availPhys = 0;
    int32_t pageSize = 0;
    // Multiplied in 64 bits, since 4096 blocks of 1 MiB already overflow 32. The limit is the
    // installed memory, not what is free now, and a failed query skips the test.
    const int64_t memory = static_cast<int64_t>(profile.BlockSize) * std::max(profile.BlockCount, 1);
    if (system.GetMemoryInfo(totalPhys, availPhys, pageSize) && memory > totalPhys) {
        report.push_back("Copy memory of " + FormatCount(memory) + " bytes (" +
                         FormatCount(profile.BlockCount) + " blocks of " + FormatCount(profile.BlockSize) +
                         ") exceeds the machine's memory of " + FormatCount(totalPhys) + " bytes. Critical.");
        return false;
    }
    return true;
}

bool ProfileCanRun(const TFileCopyTask& task, std::vector<std::string>& report) {
    return ProfileCanRun(task, report, *NativeSystemQueries());
}

} // namespace tolva
