#pragma once

// The default planner: every task on the packed block copier, reading and writing overlapped unless
// source and destination share a disk known to spin, files read and written past the system cache when
// large ones hold most of the bytes and through it otherwise, and the destination flushed once at the
// end. The classic planner (Planning.cpp) is kept as it always was, for ctPlanner=classic.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/tasks/CopyTask.h"

namespace tolva {

class TSystemQueries;

/// What planning has found before it chooses a copier, the same for both planners.
struct TPlanGround {
    int64_t MaxRam = 0;   // the copy memory granted to the task
    int64_t Cluster = 0;  // the destination's cluster size
    int64_t MaxBlock = 0; // ctMaxBlockSizeLocal, or ctMaxBlockSizeLAN when a side is on the network
    bool Network = false; // source or destination on a network share
    int SameDevice = 0;   // as TSystemQueries::SameDevice; 0 for network copies
    bool DrivesDiffer = false;
};

/// Files of at least this size are read and written past the system cache when they hold most of a
/// task's bytes; smaller ones gain from the cache's read-ahead and write-behind.
inline constexpr int64_t kDirectFileSize = 8 * 1024 * 1024;

/// Fills the task's profile the default way, with report lines that say what was chosen and why.
/// False only when the task cannot be copied (no line of its own: ProfileCanRun follows).
bool PlanAuto(TFileCopyTask& task, const TPlanGround& ground, std::vector<std::string>& report,
              const TSystemQueries& system);

/// Reading and writing through the system cache: files packed without sector padding, destinations
/// written at their length (never reserved ahead or cut back) and sent to the disk as each ends.
void UseSystemCache(TFileCopyTask& task, int64_t cluster);

// Steps both planners take.

/// The single-thread copier's buffer: the largest doubling of minRam (ctMinRAM) below the copy memory,
/// the total size and the largest block.
int32_t SingleThreadBufferSize(int64_t minRam, int64_t maxRam, int64_t totalSize, int64_t maxBlock);

/// Says once when the source or the destination refuses direct I/O, so the copy goes through the cache.
void ReportDirectIoRefused(const TFileCopyTask& task, std::vector<std::string>& report,
                           const TSystemQueries& system);

} // namespace tolva
