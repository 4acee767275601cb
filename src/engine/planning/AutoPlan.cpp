#include "engine/planning/AutoPlan.h"

#include <algorithm>

#include "engine/planning/Planning.h"
#include "engine/progress/ProgressTexts.h"

namespace tolva {
namespace {

constexpr int64_t MiB = 1024 * 1024;
// Past the cache the disk answers one request at a time per thread: large requests keep it busy. The
// system cuts one read or write past the cache into requests of the disk's largest size and sends them
// all at once, so the block is what is in flight: on this virtio disk (4 MiB requests) a 2 GiB file took
// 2.2 to 3.1 s with 64 MiB blocks and 2.3 to 3.7 s with 32 MiB ones; four threads each moving a quarter
// of a block put no more in flight and took 2.7 to 3.3 s.
// Through the cache the system reads ahead and writes behind by itself; small blocks hand work from
// the reader to the writer sooner and keep the copy memory within the processor's caches (on files
// of 1 to 8 MiB, 256 KiB blocks took 1.8 to 2.5 s where 4 MiB blocks took 5 to 6 s).
constexpr int64_t kDirectBlockSize = 64 * MiB;
constexpr int64_t kCachedBlockSize = 256 * 1024;
// A ring needs two blocks for the reader to fill one while the writer empties the other.
constexpr int32_t kLeastBlocks = 2;

std::string Share(int64_t part, int64_t whole) {
    return std::to_string(whole > 0 ? part * 100 / whole : 0) + " %";
}

// The block: the planned size, halved while half of it still holds the whole task or the copy memory
// holds fewer than the ring's least blocks, never below one sector and never above the largest block
// allowed.
int64_t BlockSizeFor(int64_t planned, const TFileCopyTask& task, const TPlanGround& ground) {
    const int64_t sector = std::max<int64_t>(task.Settings.ctSupposedSectorSize, 1);
    int64_t block = std::min(planned, ground.MaxBlock);
    while (block / 2 >= sector && (block / 2 >= task.TotalSize || block * kLeastBlocks > ground.MaxRam))
        block /= 2;
    return std::max(block, sector);
}

} // namespace

void UseSystemCache(TFileCopyTask& task, int64_t cluster) {
    // Through the cache nothing needs whole sectors: files are packed without padding and written at
    // their length, so no destination is cut back or reserved ahead.
    task.Profile.ReadFlags = task.Profile.WriteFlags = kFileAttributeNormal;
    task.Profile.FileSizeOnCreate = 0;
    task.Profile.WriteBehind = true;
    ComputePaddings(task, cluster, 1);
}

bool PlanAuto(TFileCopyTask& task, const TPlanGround& ground, std::vector<std::string>& report,
              const TSystemQueries& system) {
    TProfile& profile = task.Profile;
    const EngineSettings& settings = task.Settings;
    report.push_back("Planner auto");

    // Only a disk known to spin loses by reading and writing at once: its head would travel between
    // the two. Virtual, solid-state, RAID and network storage serve both together.
    const bool spins = ground.SameDevice == 1 && system.DiskSpins(task.DestRoot);
    profile.Mode = spins ? 0 : 1;
    report.push_back(spins ? "One thread: source and destination share a spinning disk"
                           : "Reading and writing overlapped: the disks are not known to spin");

    int64_t largeBytes = 0;
    for (const auto& f : task.FileList)
        if (f.Size >= kDirectFileSize)
            largeBytes += f.Size;
    // Every file of the task is read and written the same way: a few thousand small files past the
    // cache cost more than one large file gains there (a tree of one 1 GiB file and 2 600 smaller ones
    // took 13.4 s so, against 4.2 s for cp + sync), so the cache unless nearly all bytes are in large files.
    const bool direct = largeBytes > task.TotalSize / 20 * 19;
    profile.Flush = false;
    if (direct) {
        profile.ReadFlags = profile.WriteFlags = kFileFlagNoBuffering | kFileAttributeNormal;
        profile.FileSizeOnCreate =
            settings.ctFileSizeOnCreate == -1 ? (ground.DrivesDiffer ? 1 : 0) : settings.ctFileSizeOnCreate;
        profile.WriteBehind = false;
        report.push_back("Direct I/O: files of " + FormatCount(kDirectFileSize) + " bytes and more hold " +
                         Share(largeBytes, task.TotalSize) + " of the bytes");
        ReportDirectIoRefused(task, report, system);
    } else {
        UseSystemCache(task, ground.Cluster);
        report.push_back("System cache: files below " + FormatCount(kDirectFileSize) + " bytes hold " +
                         Share(task.TotalSize - largeBytes, task.TotalSize) +
                         " of the bytes; each file is sent to the disk as it ends, and a large one every " +
                         FormatCount(kWriteBehindStep) + " bytes");
        report.push_back("Files below " + FormatCount(kWriteBehindLeast) +
                         " bytes wait in the cache for the flush at the end");
    }
    profile.SyncAtEnd = true;

    if (profile.Mode == 0) {
        profile.BlockSize =
            SingleThreadBufferSize(settings.ctMinRAM, ground.MaxRam, task.TotalSize, ground.MaxBlock);
        profile.BlockCount = 1;
        profile.UseM2 = 0;
        report.push_back("Buffer " + FormatCount(profile.BlockSize) + " bytes");
        report.push_back("Requests in flight: one, reading and writing in turn; no io_uring");
    } else {
        const int64_t block = BlockSizeFor(direct ? kDirectBlockSize : kCachedBlockSize, task, ground);
        const int64_t fitting = ground.MaxRam / block;
        profile.BlockSize = static_cast<int32_t>(block);
        profile.BlockCount = static_cast<int32_t>(
            std::max<int64_t>(std::min<int64_t>(fitting, settings.ctMaxBlocks), kLeastBlocks));
        profile.UseM2 = 1;
        int64_t padded = 0;
        for (const auto& f : task.FileList)
            padded += f.Size + f.SectorPadding;
        report.push_back("Blocks of " + FormatCount(block) + " bytes: " + FormatCount(profile.BlockCount) +
                         " in the ring, about " + FormatCount((padded + block - 1) / block) +
                         " fills, files packed");
        report.push_back(direct
                             ? "Requests in flight: one read and one write of a block each, which the system "
                               "sends to the disk as many requests at once; no io_uring"
                             : "Requests in flight: one read and one write each, the cache reading ahead and "
                               "writing behind; no io_uring");
    }
    task.WholeBlocks = 0;
    report.push_back("The destination's file system is flushed before the task reports success");
    return true;
}

} // namespace tolva
