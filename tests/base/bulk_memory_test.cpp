#include "base/bulk_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/zeroed_array.h"

namespace zorbix {
namespace {

// Sizes on both sides of the point where blocks come from the system, and one of no whole
// huge page: each block is zeroed, writable to its last byte and freed without harm.
TEST(BulkMemory, BlocksOfEverySizeStartZeroedAndHoldWhatIsWritten) {
    for (const std::size_t bytes : {std::size_t{1}, std::size_t{4096}, (std::size_t{1} << 20) - 1, std::size_t{1} << 20,
                                    (std::size_t{3} << 20) + 5, std::size_t{8} << 20}) {
        ZeroedArray<std::uint8_t> a;
        ASSERT_TRUE(a.Reset(bytes)) << bytes;
        ASSERT_EQ(a.size(), bytes);
        EXPECT_TRUE(std::all_of(a.begin(), a.end(), [](std::uint8_t b) { return b == 0; })) << bytes;
        std::fill(a.begin(), a.end(), 0xA5);
        EXPECT_EQ(a[bytes - 1], 0xA5);
#ifndef __SANITIZE_ADDRESS__ // which takes every block from calloc
        if (bytes >= (std::size_t{1} << 20)) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a.data()) % (std::uintptr_t{2} << 20), 0u) << bytes;
        }
#endif
        ZeroedArray<std::uint8_t> moved = std::move(a);
        EXPECT_TRUE(a.empty());
        EXPECT_EQ(moved[0], 0xA5);
    }
}

// A text buffer grown from small blocks to large ones keeps its bytes across each move.
TEST(BulkMemory, AGrowingBufferKeepsItsBytes) {
    std::vector<char, BulkAllocator<char>> text;
    for (std::size_t n = 0; n < (std::size_t{5} << 20); n += 4099) {
        text.resize(n + 4099);
        text[n] = static_cast<char>(n / 4099);
    }
    for (std::size_t n = 0; n < (std::size_t{5} << 20); n += 4099)
        ASSERT_EQ(text[n], static_cast<char>(n / 4099)) << n;
}

} // namespace
} // namespace zorbix
