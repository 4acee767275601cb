/*
 * Checks page allocation, its refusals and the physical memory query; each result is asked for
 * ok() before its value or error is read.
 */
#include "platform/Memory.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

TEST(Memory, PagesAreAlignedZeroedAndWritable) {
    const int32_t page = platform::PageSize();
    ASSERT_GT(page, 0);
    // Zero would pass this too, hence the check above. With 4096, 4096 & 4095 is 0; with 4097,
    // 4097 & 4096 leaves 4096.
    EXPECT_EQ(page & (page - 1), 0) << "page size is a power of two";
    // One byte and one byte past a page are not whole pages, so alignment and zeroing must hold
    // for sizes that need rounding.
    for (int64_t size : {int64_t{1}, int64_t{page} + 1, int64_t{4} << 20}) {
        for (bool noCache : {false, true}) {
            const platform::Result<void*> mapped = platform::AllocPages(size, nullptr, noCache);
            ASSERT_TRUE(mapped.ok()) << size;
            void* p = mapped.value();
            ASSERT_NE(p, nullptr) << size;
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % static_cast<uintptr_t>(page), 0u) << size;
            auto* bytes = static_cast<unsigned char*>(p);
            EXPECT_EQ(bytes[0], 0);
            EXPECT_EQ(bytes[size - 1], 0);
            std::memset(p, 0xA5, static_cast<size_t>(size));
            platform::FreePages(p, size);
        }
    }
}

TEST(Memory, NothingIsGivenForNothingOrForTooMuch) {
    EXPECT_FALSE(platform::AllocPages(0, nullptr, false).ok());
    EXPECT_FALSE(platform::AllocPages(-4096, nullptr, false).ok());
    // 2^62 is still positive in an int64_t, so the refusal is for the amount, not the sign.
    const platform::Result<void*> tooMuch = platform::AllocPages(int64_t{1} << 62, nullptr, false);
    ASSERT_FALSE(tooMuch.ok());
    EXPECT_EQ(tooMuch.code(), ENOMEM);
    EXPECT_EQ(tooMuch.error().Text, platform::SystemErrorText(ENOMEM));
}

TEST(Memory, PhysicalMemoryIsKnownAndPlausible) {
    const auto memory = platform::QueryPhysicalMemory();
    ASSERT_TRUE(memory.ok());
    const int64_t total = memory.value().Total, available = memory.value().Available;
    EXPECT_GE(total, int64_t{64} << 20);
    EXPECT_GT(available, 0);
    EXPECT_LE(available, total);
}
