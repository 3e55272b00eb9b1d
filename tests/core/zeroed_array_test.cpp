// zeroed_array_test.cpp: ZeroedArray's mapping: zeroed, writable to its last element,
// cleared again, and a large one placed on a large-page block.
#include <gtest/gtest.h>

#include <cstdint>

#include "core/zeroed_array.h"

namespace tesvori {
namespace {

class ZeroedArraySizes : public ::testing::TestWithParam<size_t> {};

TEST_P(ZeroedArraySizes, ZeroedWritableAndClearedAtBothEnds) {
  const size_t count = GetParam();
  auto made = ZeroedArray<uint64_t>::allocate(count);
  ASSERT_TRUE(made);
  ZeroedArray<uint64_t> a = std::move(*made);
  const size_t last = count == 0 ? 0 : count - 1;
  EXPECT_EQ(a[0], 0u);
  EXPECT_EQ(a[last], 0u);
  a[0] = 7;
  a[last] = 9;
  if (count * sizeof(uint64_t) >= kLargePageBytes) {
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a.get()) % kLargePageBytes, 0u);
  }
  ZeroedArray<uint64_t> moved = std::move(a);
  EXPECT_FALSE(a);
  EXPECT_EQ(moved[last], 9u);
  moved.clear();
  EXPECT_EQ(moved[0], 0u);
  EXPECT_EQ(moved[last], 0u);
}

// Below a block, one block exactly, a block and one element (whose mapping's tail is cut
// off inside a page), and many blocks.
INSTANTIATE_TEST_SUITE_P(Sizes, ZeroedArraySizes,
                         ::testing::Values(size_t{0}, size_t{1}, size_t{1000}, kLargePageBytes / 8,
                                           kLargePageBytes / 8 + 1, (size_t{40} << 20) / 8 + 3));

}  // namespace
}  // namespace tesvori
