/*
 * Passes planning's questions about disks, paths and memory on to the platform layer, and turns a
 * failed memory query into false.
 */
#include "engine/planning/SystemFacts.h"

#include "platform/Disks.h"
#include "platform/Memory.h"

namespace tolva {

int64_t GetFreeSpace(const std::string& path) {
    return platform::FreeSpace(path);
}

bool GetMemoryInfo(int64_t& totalPhys, int64_t& availPhys, int32_t& pageSize) {
    // Set even when the memory query then fails; in that case the two totals keep the caller's
    // values.
    pageSize = platform::PageSize();
    const auto memory = platform::QueryPhysicalMemory();
    if (!memory)
        return false;
    totalPhys = memory.value().Total;
    availPhys = memory.value().Available;
    return true;
}

int32_t GetClusterSize(const std::string& path) {
    return platform::ClusterSize(path);
}

int SameDevice(const std::string& driveA, const std::string& driveB) {
    return platform::SameDisk(driveA, driveB);
}

bool IsNetworkPath(const std::string& path) {
    return platform::IsNetworkPath(path);
}

} // namespace tolva
