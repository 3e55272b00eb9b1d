// mark_bitsets_test.cpp: the event schedule's bitsets lie apart, zeroed, each at its own
// place in the page whatever their size.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>

#include "sim/mark_bitsets.h"

namespace tesvori {
namespace {

class MarkBitsetsLayout : public ::testing::TestWithParam<size_t> {};

TEST_P(MarkBitsetsLayout, ApartZeroedAndStaggered) {
  const size_t words = GetParam();
  MarkBitsets marks(words);
  std::set<uintptr_t> in_page;
  for (size_t k = 0; k < MarkBitsets::kCount; ++k) {
    uint64_t* bits = marks.get(k);
    const uintptr_t at = reinterpret_cast<uintptr_t>(bits);
    EXPECT_EQ(at % 64, 0u) << "bitset " << k << " starts inside a cache line";
    in_page.insert(at % MarkBitsets::kPageBytes);
    for (size_t w = 0; w < words; ++w) ASSERT_EQ(bits[w], 0u) << "bitset " << k << " word " << w;
  }
  // Same word in two bitsets: never the same place in the page, nor at a page's start.
  EXPECT_EQ(in_page.size(), MarkBitsets::kCount);
  EXPECT_EQ(in_page.count(0), 0u);
  for (uintptr_t a : in_page)
    for (uintptr_t b : in_page)
      if (a != b) {
        const uintptr_t apart = a > b ? a - b : b - a;
        EXPECT_GE(apart, 64u * 8) << "bitsets " << a << " and " << b << " bytes into their pages";
      }
  // Each bitset's words are its own: fill each with its number, read all back.
  for (size_t k = 0; k < MarkBitsets::kCount; ++k)
    for (size_t w = 0; w < words; ++w) marks.get(k)[w] = k + 1;
  for (size_t k = 0; k < MarkBitsets::kCount; ++k)
    for (size_t w = 0; w < words; ++w) ASSERT_EQ(marks.get(k)[w], k + 1) << "bitset " << k << " word " << w;
}

// One word; a word short of a page, a page, a word past it; a large design's.
INSTANTIATE_TEST_SUITE_P(Sizes, MarkBitsetsLayout, ::testing::Values(1, 511, 512, 513, 20001));

TEST(MarkBitsets, MovedKeepsItsBitsets) {
  MarkBitsets marks(10);
  uint64_t* first = marks.get(0);
  first[9] = 7;
  MarkBitsets moved = std::move(marks);
  EXPECT_EQ(moved.get(0), first);
  EXPECT_EQ(moved.get(0)[9], 7u);
}

}  // namespace
}  // namespace tesvori
