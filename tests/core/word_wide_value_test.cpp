// word_wide_value_test.cpp: the multi-limb division against restoring division on bit
// lists, on limbs chosen to reach the rare corrections of the quotient estimate.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core/cell/simlib/wide_value.h"
#include "word_cells_test_support.h"

namespace tesvori {
namespace {

using namespace word_test;

Bits limbs_to_bits(const std::vector<uint64_t>& v) {
  Bits b(v.size() * 64);
  for (size_t i = 0; i < b.size(); ++i) b[i] = (v[i / 64] >> (i % 64)) & 1;
  return b;
}

uint64_t edgy_limb(std::mt19937_64& rng) {
  switch (rng() % 8) {
    case 0: return 0;
    case 1: return 1;
    case 2: return ~uint64_t{0};
    case 3: return uint64_t{1} << 63;
    case 4: return (uint64_t{1} << 63) - 1;
    case 5: return ~uint64_t{0} - 1;
    default: return rng();
  }
}

TEST(WordWideValue, DivisionMatchesRestoringDivision) {
  std::mt19937_64 rng(3);
  for (int trial = 0; trial < 4000; ++trial) {
    size_t n = 1 + rng() % 4;
    std::vector<uint64_t> a(n), b(n), q(n), r(n), scratch(2 * n + 2);
    for (auto& x : a) x = edgy_limb(rng);
    for (auto& x : b) x = edgy_limb(rng);
    if (trial % 3 == 0) b[rng() % n] = 0;  // shorter divisors
    // Divisors just below a power of the base and dividends just above multiples of
    // them are where the estimate overshoots most.
    if (trial % 5 == 0 && n >= 2) {
      b[n - 1] = 0x8000000000000000ull | (rng() & 0xFF);
      a[n - 1] = b[n - 1] - 1;
    }
    word::wide_divmod_unsigned(q.data(), r.data(), a.data(), b.data(), n, scratch.data());
    Bits eq, er;
    ref_divmod_u(limbs_to_bits(a), limbs_to_bits(b), eq, er);
    SCOPED_TRACE("a=" + to_text(limbs_to_bits(a)) + " b=" + to_text(limbs_to_bits(b)));
    ASSERT_EQ(to_text(limbs_to_bits(q)), to_text(eq));
    ASSERT_EQ(to_text(limbs_to_bits(r)), to_text(er));
  }
}

// A quotient digit whose estimate survives the two-digit test and still overshoots, so
// the divisor is added back (found by search; normalised already).
TEST(WordWideValue, DivisionAddBack) {
  const uint64_t h = uint64_t{1} << 63, ones = ~uint64_t{0};
  std::vector<uint64_t> a = {h, ones, h, 0}, b = {ones - 1, ones, h, 0}, q(4), r(4), scratch(10);
  word::wide_divmod_unsigned(q.data(), r.data(), a.data(), b.data(), 4, scratch.data());
  Bits eq, er;
  ref_divmod_u(limbs_to_bits(a), limbs_to_bits(b), eq, er);
  EXPECT_EQ(to_text(limbs_to_bits(q)), to_text(eq));
  EXPECT_EQ(to_text(limbs_to_bits(r)), to_text(er));
}

}  // namespace
}  // namespace tesvori
