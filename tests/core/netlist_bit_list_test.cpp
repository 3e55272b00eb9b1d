// netlist_bit_list_test.cpp: bit lists held in place up to one bit and on the heap
// beyond, through every way of filling, copying and moving them.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "core/netlist.h"

namespace tesvori {
namespace {

std::vector<BitVal> sample(size_t n) {
  std::vector<BitVal> out;
  for (size_t i = 0; i < n; ++i)
    out.push_back(i % 3 == 2 ? BitVal::make_const(ConstBit::X) : BitVal::make_net(static_cast<uint32_t>(i * 7)));
  return out;
}

std::vector<BitVal> contents(const BitList& list) { return std::vector<BitVal>(list.begin(), list.end()); }

TEST(NetlistBitListTest, EverySizeKeepsItsBitsThroughCopiesAndMoves) {
  static_assert(sizeof(BitList) == 8);
  for (size_t n : {0, 1, 2, 3, 4, 5, 64, 1000}) {
    SCOPED_TRACE(n);
    const std::vector<BitVal> bits = sample(n);
    BitList pushed;
    for (BitVal b : bits) pushed.push_back(b);
    BitList assigned;
    assigned.push_back(BitVal::make_net(99));
    assigned.assign(bits.begin(), bits.end());
    EXPECT_EQ(contents(pushed), bits);
    EXPECT_EQ(contents(assigned), bits);
    EXPECT_EQ(pushed, assigned);
    EXPECT_EQ(pushed.size(), n);
    EXPECT_EQ(pushed.empty(), n == 0);
    if (n > 0) {
      EXPECT_EQ(pushed[n - 1], bits[n - 1]);
    }

    BitList copy(pushed);
    BitList moved(std::move(pushed));
    EXPECT_EQ(contents(copy), bits);
    EXPECT_EQ(contents(moved), bits);
    EXPECT_TRUE(pushed.empty());  // NOLINT: a moved-from list is empty

    // Assignment over lists of every other kind: short, long, itself.
    BitList short_list{BitVal::make_net(1)}, long_list(BitList{});
    for (int i = 0; i < 9; ++i) long_list.push_back(BitVal::make_net(2));
    short_list = copy;
    long_list = std::move(moved);
    EXPECT_EQ(contents(short_list), bits);
    EXPECT_EQ(contents(long_list), bits);
    short_list = *&short_list;
    EXPECT_EQ(contents(short_list), bits);
    copy = BitList{BitVal::make_const(ConstBit::Z)};
    EXPECT_EQ(contents(copy), std::vector<BitVal>{BitVal::make_const(ConstBit::Z)});
  }
}

// A bit in place shares its word with the mark that tells it from a heap block: every
// value of a bit must come back whole, and grow into a list.
TEST(NetlistBitListTest, EveryBitInPlaceKeepsItsValue) {
  const BitVal kinds[] = {BitVal::make_net(0),           BitVal::make_net(UINT32_MAX),
                          BitVal::make_net(0x80808080u), BitVal::make_const(ConstBit::Zero),
                          BitVal::make_const(ConstBit::One), BitVal::make_const(ConstBit::X),
                          BitVal::make_const(ConstBit::Z)};
  for (BitVal bit : kinds) {
    BitList one{bit};
    BitList copy = one;
    BitList moved = std::move(copy);
    EXPECT_EQ(contents(one), std::vector<BitVal>{bit});
    EXPECT_EQ(contents(moved), std::vector<BitVal>{bit});
    EXPECT_EQ(moved.size(), 1u);
    moved.push_back(bit);
    EXPECT_EQ(contents(moved), (std::vector<BitVal>{bit, bit}));
  }
}

TEST(NetlistBitListTest, ListsDifferingInOneBitOrInLengthDiffer) {
  const BitList a{BitVal::make_net(1), BitVal::make_net(2), BitVal::make_net(3)};
  EXPECT_EQ(a, (BitList{BitVal::make_net(1), BitVal::make_net(2), BitVal::make_net(3)}));
  EXPECT_NE(a, (BitList{BitVal::make_net(1), BitVal::make_net(2), BitVal::make_net(4)}));
  EXPECT_NE(a, (BitList{BitVal::make_net(1), BitVal::make_net(2)}));
  EXPECT_NE((BitList{BitVal::make_net(0)}), (BitList{BitVal::make_const(ConstBit::Zero)}));
}

}  // namespace
}  // namespace tesvori
