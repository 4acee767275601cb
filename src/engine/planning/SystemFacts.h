#pragma once

// The facts about the running machine that planning asks for. Each query gives a value that stands for
// failure rather than throwing.

#include <cstdint>
#include <string>

namespace tolva {

/// Bytes available to this user on the drive of path; 0 when the query fails.
int64_t GetFreeSpace(const std::string& path);
/// Total and available physical memory and the page size; false when the query fails.
bool GetMemoryInfo(int64_t& totalPhys, int64_t& availPhys, int32_t& pageSize);
/// The cluster size of the volume of path; 0 when the query fails.
int32_t GetClusterSize(const std::string& path);
/// 0 = cannot tell, 1 = one physical disk, 2 = different disks.
int SameDevice(const std::string& driveA, const std::string& driveB);
/// Whether path lies on a network share.
bool IsNetworkPath(const std::string& path);

} // namespace tolva
