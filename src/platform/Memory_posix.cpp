#include "platform/Memory.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sys/mman.h>
#include <sys/sysinfo.h>
#include <unistd.h>

namespace platform {

int32_t PageSize() {
    long n = ::sysconf(_SC_PAGESIZE);
    return n > 0 ? static_cast<int32_t>(n) : 4096;
}

Result<void*> AllocPages(int64_t size, void* hint, bool /*noCache*/) {
    if (size <= 0)
        return Error::FromErrno(EINVAL);
    void* p =
        ::mmap(hint, static_cast<size_t>(size), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return Error::FromLastErrno();
    return p;
}

void FreePages(void* p, int64_t size) {
    if (p && size > 0)
        ::munmap(p, static_cast<size_t>(size));
}

Result<void*> AllocAlignedPages(int64_t size) {
    // Twice the size is mapped so that an aligned region lies inside; the rest goes back at once.
    Result<void*> mapped = AllocPages(2 * size, nullptr, false);
    if (!mapped)
        return mapped;
    const auto start = reinterpret_cast<std::uintptr_t>(mapped.value());
    const auto bytes = static_cast<std::uintptr_t>(size);
    const std::uintptr_t aligned = (start + bytes - 1) & ~(bytes - 1);
    FreePages(mapped.value(), static_cast<int64_t>(aligned - start));
    FreePages(reinterpret_cast<void*>(aligned + bytes),
              static_cast<int64_t>(start + 2 * bytes - aligned - bytes));
#ifdef MADV_HUGEPAGE
    // Only a request: without huge pages the region works the same, page by page.
    ::madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<void*>(aligned);
}

void FreeAlignedPages(void* p, int64_t size) {
    FreePages(p, size);
}

Result<PhysicalMemory> QueryPhysicalMemory() {
    // MemAvailable counts reclaimable cache as available, as the Windows memory status does;
    // sysinfo's free memory would not.
    int64_t memTotal = -1, memAvailable = -1;
    if (FILE* f = std::fopen("/proc/meminfo", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, f)) {
            long long kb = 0;
            if (std::sscanf(line, "MemTotal: %lld kB", &kb) == 1)
                memTotal = kb * 1024;
            else if (std::sscanf(line, "MemAvailable: %lld kB", &kb) == 1)
                memAvailable = kb * 1024;
        }
        std::fclose(f);
    }
    if (memTotal <= 0 || memAvailable < 0) {
        struct sysinfo si {};
        if (::sysinfo(&si) != 0)
            return Error::FromLastErrno();
        memTotal = static_cast<int64_t>(si.totalram) * si.mem_unit;
        memAvailable = static_cast<int64_t>(si.freeram + si.bufferram) * si.mem_unit;
    }
    return PhysicalMemory{memTotal, memAvailable};
}

} // namespace platform
