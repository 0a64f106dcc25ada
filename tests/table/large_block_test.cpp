/*
 * Checks the block allocator directly and under std::vector, with sizes on both sides of the 2 MiB
 * huge-page boundary.
 */
#include "table/large_block.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <numeric>
#include <vector>

namespace {

TEST(LargeBlockTest, BlocksOfEverySizeHoldTheirBytes) {
  for (const std::size_t bytes : {std::size_t{1}, std::size_t{4096}, (std::size_t{2} << 20) - 1, std::size_t{2} << 20,
                                  (std::size_t{5} << 20) + 3}) {
    SCOPED_TRACE(bytes);
    auto* block = static_cast<unsigned char*>(allocate_block(bytes));
    std::memset(block, 0xab, bytes);
    EXPECT_EQ(block[0], 0xab);
    EXPECT_EQ(block[bytes - 1], 0xab);
    // Large blocks start on a huge-page boundary, where the system can
    // back them with huge pages.
    if (bytes >= (std::size_t{2} << 20)) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % (2 << 20), 0u);
    }
    release_block(block, bytes);
  }
}

TEST(LargeBlockTest, ContainersGrowAcrossTheHugePageSize) {
  std::vector<int64_t, BlockAllocator<int64_t>> numbers;
  // A million 8-byte numbers take 8,000,000 bytes, so the vector starts with small blocks and
  // moves its contents into ones past 2 MiB as it grows.
  for (int64_t k = 0; k < 1'000'000; ++k) numbers.push_back(k);
  std::vector<int64_t, BlockAllocator<int64_t>> copy = numbers;
  numbers.clear();
  numbers.shrink_to_fit();
  // The copy is read after the source's numbers are gone, so it must own its block.
  EXPECT_EQ(std::accumulate(copy.begin(), copy.end(), int64_t{0}), int64_t{999'999} * 1'000'000 / 2);
}

}  // namespace
