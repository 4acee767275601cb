#include "platform/Memory.h"

#include "platform/WinPaths_p.h"

#include <cerrno>
#include <cstdint>

namespace platform {

int32_t PageSize() {
    SYSTEM_INFO info{};
    ::GetSystemInfo(&info);
    return info.dwPageSize > 0 ? static_cast<int32_t>(info.dwPageSize) : 4096;
}

Result<void*> AllocPages(int64_t size, void* hint, bool noCache) {
    if (size <= 0)
        return Error::FromErrno(EINVAL);
    // Reserved and committed in one step; the system zeroes the pages and starts them on a page boundary.
    const DWORD protect = PAGE_READWRITE | (noCache ? PAGE_NOCACHE : 0);
    void* p = ::VirtualAlloc(hint, static_cast<SIZE_T>(size), MEM_RESERVE | MEM_COMMIT, protect);
    if (!p && hint) // the preferred address is taken: anywhere will do
        p = ::VirtualAlloc(nullptr, static_cast<SIZE_T>(size), MEM_RESERVE | MEM_COMMIT, protect);
    // Windows answers a size it cannot give with one of several codes; callers see one: no memory.
    if (!p)
        return Error::FromErrno(ENOMEM);
    return p;
}

void FreePages(void* p, int64_t size) {
    // Windows releases a whole allocation at once; the size is the caller's record only.
    if (p && size > 0)
        ::VirtualFree(p, 0, MEM_RELEASE);
}

Result<void*> AllocAlignedPages(int64_t size) {
    // A range twice the size is reserved to find an aligned start, given back, and the aligned part taken
    // at once. Another thread may take that address in between; then the search starts again.
    for (int attempt = 0; attempt < 16; ++attempt) {
        void* probe = ::VirtualAlloc(nullptr, static_cast<SIZE_T>(2 * size), MEM_RESERVE, PAGE_NOACCESS);
        if (!probe)
            return detail::LastWin32Error();
        const auto start = reinterpret_cast<std::uintptr_t>(probe);
        const auto bytes = static_cast<std::uintptr_t>(size);
        const std::uintptr_t aligned = (start + bytes - 1) & ~(bytes - 1);
        ::VirtualFree(probe, 0, MEM_RELEASE);
        void* p = ::VirtualAlloc(reinterpret_cast<void*>(aligned), static_cast<SIZE_T>(size),
                                 MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
        if (p)
            return p;
    }
    return Error::FromErrno(ENOMEM);
}

void FreeAlignedPages(void* p, int64_t size) {
    FreePages(p, size);
}

Result<PhysicalMemory> QueryPhysicalMemory() {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (!::GlobalMemoryStatusEx(&status))
        return detail::LastWin32Error();
    return PhysicalMemory{static_cast<int64_t>(status.ullTotalPhys),
                          static_cast<int64_t>(status.ullAvailPhys)};
}

} // namespace platform
