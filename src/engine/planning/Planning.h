#pragma once

// Planning: how one validated task is to be copied, from the machine's memory, the destination's free
// space and cluster size, where source and destination lie, and the sizes of the task's files.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/tasks/CopyTask.h"
#include "engine/tasks/DriveParts.h"

namespace tolva {

/// The system facts planning asks for. Tests give a machine of their own.
class TSystemQueries {
public:
    virtual ~TSystemQueries() = default;
    /// Bytes available on the drive of path; 0 when the query fails.
    virtual int64_t GetFreeSpace(const std::string& path) const = 0;
    /// False when the memory query fails.
    virtual bool GetMemoryInfo(int64_t& totalPhys, int64_t& availPhys, int32_t& pageSize) const = 0;
    /// The cluster size of the volume of path; 0 when the query fails.
    virtual int32_t GetClusterSize(const std::string& path) const = 0;
    /// 0 = cannot tell, 1 = one physical disk, 2 = different disks.
    virtual int SameDevice(const std::string& driveA, const std::string& driveB) const = 0;
    virtual bool IsNetworkPath(const std::string& path) const = 0;
    /// Whether files at path will be opened cached because the file system refuses direct I/O.
    virtual bool DirectIoRefused(const std::string& path) const = 0;
    /// The unit direct I/O at path needs offsets and counts in; 1 where any will do, 0 when unknown.
    virtual int32_t DirectIoAlignment(const std::string& path) const = 0;
    /// Whether the disks under path are known to be spinning ones; false when that cannot be told.
    virtual bool DiskSpins(const std::string& path) const = 0;
    /// How drive parts are found on this system.
    virtual const TDriveParts& Drives() const = 0;
};

/// The running machine.
std::unique_ptr<TSystemQueries> NativeSystemQueries();

struct TWeightEntry {
    int64_t BlockSize = 0; // every class twice the one before; the last takes every larger file
    int32_t FileCount = 0;
    float Weight = 0; // ClassBytes / TotalSize
    int64_t ClassBytes = 0;
    int32_t Blocks = 0; // copy memory div BlockSize
};
using TWeightTable = std::vector<TWeightEntry>;

/// Plans the task with the settings it carries, appending its reasoning to report. False when the task
/// cannot be copied as planned; its profile is then partly filled and the task must not be run. Raises
/// the task's ctSupposedSectorSize to the page size when it is below it; the copiers align to what
/// planning leaves there.
bool BuildProfile(TFileCopyTask& task, std::vector<std::string>& report, const TSystemQueries& system);
bool BuildProfile(TFileCopyTask& task, std::vector<std::string>& report);

/// Whether the task's profile can run on this machine, appending the reason when not: the sector
/// size must suit the destination's direct I/O, every buffer or block must hold whole sectors, and
/// the copy memory must fit into the machine. BuildProfile ends with it; a caller that changes the
/// profile afterwards (a forced copier) asks again.
bool ProfileCanRun(const TFileCopyTask& task, std::vector<std::string>& report, const TSystemQueries& system);
bool ProfileCanRun(const TFileCopyTask& task, std::vector<std::string>& report);

/// Sets every file's ClusterPadding and SectorPadding; returns the total of the sizes rounded up to
/// whole clusters.
int64_t ComputePaddings(TFileCopyTask& task, int64_t cluster, int64_t sector);

/// The block-size classes for copy memory maxRam, from twice the task's ctSupposedSectorSize up, with
/// the task's files placed; one report line each.
TWeightTable BuildWeightTable(const TFileCopyTask& task, int64_t maxRam, std::vector<std::string>& report);

/// The block fills a block copy of the task needs with its profile's BlockSize; reports the count.
/// 0 without a report line when BlockSize is 0.
int64_t CountWholeBlocks(const TFileCopyTask& task, std::vector<std::string>& report);

} // namespace tolva
