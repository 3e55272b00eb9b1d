// word_eval_test.cpp: the combinational word-level kinds against a plain reference and
// their edge cases, in every net layout (gathered runs, spread nets, checked cells).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "word_cells_test_support.h"

namespace tesvori {
namespace {

using namespace word_test;

// Builds `type` with the given operand widths, presets Y to `y_before`, evaluates and
// returns Y.
struct Trial {
  std::string type;
  bool sign = false;
  Bits a, b, s;
  Bits y_before;
};

Bits evaluate(Layout layout, const Trial& r, CellBench* keep = nullptr) {
  CellBench local(layout, r.a.size() * 7 + r.y_before.size());
  CellBench& bench = keep ? *keep : local;
  ConnectionMap conn;
  ParameterMap params;
  const std::string& t = r.type;
  bool has_b = !(t == "$neg" || t == "$not" || t == "$pos" || t == "$logic_not" || t == "$reduce_and" ||
                 t == "$reduce_or" || t == "$reduce_bool" || t == "$bmux");
  bool has_s = t == "$mux" || t == "$pmux" || t == "$bmux";
  std::vector<NetId> a = bench.nets(r.a.size()), b, s, y;
  if (has_b) b = bench.nets(r.b.size());
  if (has_s) s = bench.nets(r.s.size());
  y = bench.nets(r.y_before.size());
  conn["A"] = a;
  if (has_b) conn["B"] = b;
  if (has_s) conn["S"] = s;
  conn["Y"] = y;
  if (r.sign) params["A_SIGNED"] = 1;
  if (r.sign && t != "$shl" && t != "$shr" && t != "$neg" && t != "$not" && t != "$pos") params["B_SIGNED"] = 1;
  if (t == "$not" || t == "$pos") params["A_SIGNED"] = r.sign;
  bench.build(t, conn, params);
  bench.set(a, r.a);
  bench.set(b, r.b);
  bench.set(s, r.s);
  bench.set(y, r.y_before);
  bench.eval();
  return bench.get(y);
}

// What the cell must leave in Y: the reference's bits where it writes, the old bits
// elsewhere.
Bits expected(const Trial& r) {
  Bits ref = reference(r.type, r.a, r.b, r.s, r.y_before.size(), r.sign);
  size_t written = r.y_before.size();
  if (is_logic_kind(r.type)) written = std::min<size_t>(1, written);
  if (r.type == "$mux") written = std::min(written, (r.s.at(0) ? r.b : r.a).size());
  if (r.type == "$pmux" && ref_is_zero(r.s)) written = std::min(written, r.a.size());
  Bits out = r.y_before;
  for (size_t i = 0; i < written; ++i) out[i] = ref[i];
  return out;
}

std::string describe(const Trial& r) {
  return r.type + (r.sign ? " signed" : " unsigned") + " A=" + to_text(r.a) + " B=" + to_text(r.b) +
         " S=" + to_text(r.s) + " Y before=" + to_text(r.y_before);
}

const char* const kOperatorKinds[] = {"$add", "$sub", "$mul", "$div", "$mod", "$neg", "$eq", "$ne",
                                      "$lt",  "$le",  "$gt",  "$ge",  "$and", "$or",  "$xor", "$not",
                                      "$pos", "$shl", "$shr", "$logic_and", "$logic_or", "$logic_not",
                                      "$reduce_and", "$reduce_or", "$reduce_bool"};
const size_t kWidths[] = {0, 1, 42, 63, 64, 65, 100, 128, 130, 200};

// Values that catch carries, signs and the extremes, and random ones.
Bits interesting(std::mt19937_64& rng, size_t width, int pick) {
  Bits b(width, 0);
  switch (pick) {
    case 0: return b;                                  // 0
    case 1: std::fill(b.begin(), b.end(), 1); return b;  // all ones, -1
    case 2: if (width) b.back() = 1; return b;           // most negative
    case 3: if (width) b[0] = 1; return b;               // 1
    default: return random_bits(rng, width);
  }
}

TEST(WordEval, OperatorsMatchReferenceAtEveryWidth) {
  std::mt19937_64 rng(42);
  for (Layout layout : {Layout::Run, Layout::Spread, Layout::Checked}) {
    for (const char* type : kOperatorKinds) {
      for (int trial = 0; trial < 60; ++trial) {
        Trial r;
        r.type = type;
        r.sign = trial % 2 == 1;
        size_t na = kWidths[rng() % std::size(kWidths)];
        size_t nb = kWidths[rng() % std::size(kWidths)];
        size_t ny = kWidths[rng() % std::size(kWidths)];
        if (trial < 10) na = nb = ny = kWidths[trial];  // equal widths, each width once
        if (is_logic_kind(type) && ny == 0) ny = 1;
        bool shift = r.type == "$shl" || r.type == "$shr";
        r.a = interesting(rng, na, static_cast<int>(rng() % 7));
        r.b = interesting(rng, nb, static_cast<int>(rng() % 7));
        if (shift && nb > 0 && trial % 3 == 0) r.b = from_u64(rng() % (std::max(na, ny) + 3), nb);
        r.y_before = random_bits(rng, ny);
        SCOPED_TRACE(std::string(layout_name(layout)) + ": " + describe(r));
        ASSERT_EQ(to_text(evaluate(layout, r)), to_text(expected(r)));
      }
    }
  }
}

TEST(WordEval, MultiplexersMatchReference) {
  std::mt19937_64 rng(7);
  for (Layout layout : {Layout::Run, Layout::Spread, Layout::Checked}) {
    for (int trial = 0; trial < 300; ++trial) {
      Trial r;
      size_t w = kWidths[rng() % std::size(kWidths)];
      size_t ns = rng() % 6;
      int kind = trial % 3;
      if (kind == 0) {
        r.type = "$mux";
        r.s = random_bits(rng, 1);
        r.a = random_bits(rng, trial % 7 == 0 ? w / 2 : w);
        r.b = random_bits(rng, trial % 5 == 0 ? w + 3 : w);
      } else if (kind == 1) {
        r.type = "$pmux";
        ns = 1 + rng() % 70;  // across the one-word limit
        r.s = Bits(ns, 0);
        if (trial % 4 != 0) r.s[rng() % ns] = 1;
        if (trial % 8 == 1) r.s[rng() % ns] = 1;  // sometimes two hot bits
        w = w % 70;
        r.a = random_bits(rng, trial % 9 == 0 ? w / 2 : w);
        r.b = random_bits(rng, trial % 11 == 0 ? w * ns / 2 : w * ns);  // sometimes short
      } else {
        r.type = "$bmux";
        w = w % 70;
        r.s = random_bits(rng, ns);
        r.a = random_bits(rng, trial % 10 == 0 ? (w << ns) / 2 : w << ns);  // sometimes short
      }
      r.y_before = random_bits(rng, w);
      SCOPED_TRACE(std::string(layout_name(layout)) + ": " + describe(r));
      ASSERT_EQ(to_text(evaluate(layout, r)), to_text(expected(r)));
    }
  }
}

// Hand-picked results, most significant bit first, each one a fault seen or feared.
struct Case {
  const char* type;
  bool sign;
  const char* a;
  const char* b;
  const char* y_before;
  const char* y_after;
};

const Case kCases[] = {
    {"$add", false, "1111", "0001", "1010", "0000"},
    {"$add", false, "1111", "0001", "00000", "10000"},
    {"$add", true, "101", "11", "00000000", "11111100"},  // -3 + -1 = -4
    {"$add", true, "", "1", "0000", "1111"},              // an empty operand is 0, never extended
    // a 256-bit add carries into bit 255
    {"$add", false,
     "0111111111111111111111111111111111111111111111111111111111111111111111111111111111111111111111111111111111"
     "11111111111111111111111111111111111111111111111111111111111111111111111111111111111111111111111111111111111"
     "1111111111111111111111111111111111111111111",
     "1",
     "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "0000000000000000000000000000000000000000000",
     "1000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "0000000000000000000000000000000000000000000"},
    // division and remainder by zero are data
    {"$div", false, "11001000", "00000000", "00000000", "11111111"},
    {"$mod", false, "11001000", "0", "00000000", "11001000"},
    {"$div", true, "11111011", "00000000", "00000000", "00000001"},  // -5 / 0 = 1
    {"$div", true, "00000101", "00000000", "00000000", "11111111"},  // 5 / 0 = -1
    {"$mod", true, "11111011", "0000", "00000000", "11111011"},      // -5 % 0 = -5
    {"$div", false, "1010", "", "0000", "1111"},                      // an empty divisor is 0
    {"$div", true, "11111011", "00000010", "00000000", "11111110"},  // -5 / 2 = -2
    {"$div", true, "11111011", "11111110", "00000000", "00000010"},  // -5 / -2 = 2
    {"$mod", true, "11111011", "00000010", "00000000", "11111111"},  // -5 % 2 = -1
    {"$mod", true, "11111011", "11111110", "00000000", "11111111"},  // -5 % -2 = -1
    {"$div", true, "10000000", "11111111", "00000000", "10000000"},  // most negative / -1
    {"$mod", true, "10000000", "11111111", "11111111", "00000000"},  // most negative % -1 = 0
    {"$div", true, "10000000", "1111", "000000000000", "000010000000"},  // at 12 bits: 128
    // 64-bit operands: the machine forms must not trap
    {"$div", true, "1000000000000000000000000000000000000000000000000000000000000000",
     "1111111111111111111111111111111111111111111111111111111111111111",
     "0000000000000000000000000000000000000000000000000000000000000000",
     "1000000000000000000000000000000000000000000000000000000000000000"},
    {"$mod", true, "1000000000000000000000000000000000000000000000000000000000000000",
     "1111111111111111111111111111111111111111111111111111111111111111",
     "1111111111111111111111111111111111111111111111111111111111111111",
     "0000000000000000000000000000000000000000000000000000000000000000"},
    // the computation width of $div is max(|A|, |B|, |Y|): a 16-bit quotient, cut to 8
    {"$div", false, "1111111111111111", "0000000000000011", "00000000", "01010101"},
    // comparisons at max(|A|, |B|) bits, whatever |Y|
    {"$eq", false, "1010", "1010", "111", "001"},
    {"$lt", true, "1000", "0111", "0", "1"},
    {"$lt", false, "1000", "0111", "0", "0"},
    {"$gt", true, "11", "0001", "0", "0"},  // -1 > 1 is false
    {"$ge", false, "", "", "0", "1"},
    {"$ne", false, "0100", "", "0", "1"},
    // $shr is logical even with A_SIGNED: A is extended, then zeros come in
    {"$shr", true, "10000000", "100", "00000000", "00001000"},
    {"$shr", false, "10000000", "100", "00000000", "00001000"},
    {"$shr", true, "10000000", "100", "0000000000000000", "0000111111111000"},
    {"$shr", false, "1111", "1111111111111111111111111111111111111111111111111111111111111111111111", "1111",
     "0000"},
    {"$shl", true, "10", "1", "0000", "1100"},
    {"$shl", false, "1", "1000000", "11111111", "00000000"},  // amount beyond the width
    {"$shl", true, "1", "11", "1111", "1000"},                 // B unsigned: 3, not -1
    // complement and identity extend from the top bit when signed
    {"$not", true, "10", "", "0000", "0001"},
    {"$not", false, "10", "", "0000", "1101"},
    {"$pos", false, "110110", "", "00", "10"},
    {"$neg", true, "1", "", "0000", "0001"},
    // bitwise: a signed operand brings its sign into every bit above its width
    {"$xor", true, "10", "0000", "0000", "1110"},
    // the logic and reduction kinds write Y[0] only
    {"$logic_not", false, "", "", "10", "11"},
    {"$reduce_or", false, "", "", "1", "0"},
    {"$reduce_and", false, "", "", "0", "1"},
    {"$reduce_and", false, "111", "", "0", "1"},
    {"$reduce_and", false, "101", "", "1", "0"},
    {"$logic_and", false, "10", "1", "110", "111"},
    {"$logic_or", false, "000", "", "101", "100"},
    {"$reduce_bool", false, "0000000000000000000000000000000000000000000000000000000000000000000001", "", "0",
     "1"},
};

TEST(WordEval, EdgeCases) {
  for (Layout layout : {Layout::Run, Layout::Spread, Layout::Checked}) {
    for (const Case& c : kCases) {
      Trial r;
      r.type = c.type;
      r.sign = c.sign;
      r.a = from_text(c.a);
      r.b = from_text(c.b);
      r.y_before = from_text(c.y_before);
      SCOPED_TRACE(std::string(layout_name(layout)) + ": " + describe(r));
      EXPECT_EQ(to_text(evaluate(layout, r)), c.y_after);
    }
  }
}

TEST(WordEval, ResultsExactAboveOneHundredTwentyEightBits) {
  // A 128-bit operand whose top bit is set, into a 130-bit Y: extended from that bit
  // when signed, with zeros when not; $neg negates the extended value.
  Bits top(128, 0);
  top[127] = 1;
  Bits one(128, 0);
  one[0] = 1;
  struct {
    const char* type;
    bool sign;
    Bits a, b;
    uint8_t bit128, bit129;
  } cases[] = {
      {"$add", true, top, Bits(1, 0), 1, 1}, {"$add", false, top, Bits(1, 0), 0, 0},
      {"$xor", true, top, Bits(128, 0), 1, 1}, {"$xor", false, top, Bits(128, 0), 0, 0},
      {"$neg", true, one, {}, 1, 1},  {"$neg", false, one, {}, 1, 1},  // -1 at 130 bits
      {"$neg", true, top, {}, 0, 0},  {"$neg", false, top, {}, 1, 1},
  };
  for (const auto& c : cases) {
    Trial r{c.type, c.sign, c.a, c.b, {}, Bits(130, 0)};
    SCOPED_TRACE(describe(r));
    Bits y = evaluate(Layout::Run, r);
    EXPECT_EQ(y[128], c.bit128);
    EXPECT_EQ(y[129], c.bit129);
    EXPECT_EQ(to_text(y), to_text(expected(r)));
  }
}

TEST(WordEval, EqualityComparesAllHundredBits) {
  Trial r{"$eq", false, Bits(100, 0), Bits(100, 0), {}, Bits(1, 0)};
  r.b[99] = 1;
  EXPECT_EQ(evaluate(Layout::Run, r), Bits{0});
  r.a[99] = 1;
  EXPECT_EQ(evaluate(Layout::Run, r), Bits{1});
}

TEST(WordEval, PmuxAndBmuxSlices) {
  struct SliceCase {
    const char* type;
    const char* s;
    const char* a;
    const char* b;
    const char* y_before;
    const char* y_after;
  };
  const SliceCase cases[] = {
      {"$pmux", "00", "10", "1101", "00", "10"},
      {"$pmux", "11", "10", "1101", "00", "11"},  // two hot bits: the highest wins
      {"$pmux", "10", "10", "1101", "00", "11"},
      {"$pmux", "01", "10", "1101", "11", "01"},
      {"$pmux", "000", "0", "000000", "111", "110"},   // S all 0, |A| < |Y|: only Y[0]
      {"$pmux", "100", "00", "0111", "11", "00"},      // slice 2 past the end of B reads 0
      {"$pmux", "100", "00", "101111", "00", "10"},
      {"$bmux", "1", "1001", "", "00", "10"},
      {"$bmux", "0", "1001", "", "11", "01"},
      {"$bmux", "", "101", "", "0000", "0101"},         // no select: slice 0, zeros past A
      {"$bmux", "11", "110110", "", "11", "00"},        // slice 3 of a short A reads 0
  };
  for (Layout layout : {Layout::Run, Layout::Spread, Layout::Checked}) {
    for (const SliceCase& c : cases) {
      Trial r{c.type, false, from_text(c.a), from_text(c.b), from_text(c.s), from_text(c.y_before)};
      SCOPED_TRACE(std::string(layout_name(layout)) + ": " + describe(r));
      EXPECT_EQ(to_text(evaluate(layout, r)), c.y_after);
    }
  }
}

TEST(WordEval, SelectWiderThanThirtyTwoBitsIsExact) {
  // Select bit 40 of a 41-bit S: bit 40 mod 32 must not alias slice 8.
  for (Layout layout : {Layout::Run, Layout::Spread}) {
    Trial r{"$pmux", false, Bits(2, 0), Bits(2 * 41, 0), Bits(41, 0), Bits(2, 0)};
    r.s[40] = 1;
    r.b[80] = 1;
    r.b[16] = 0;
    EXPECT_EQ(to_text(evaluate(layout, r)), "01");
    // $bmux with a 40-bit S selecting slice 2^32: past every list, reads 0.
    Trial m{"$bmux", false, Bits(8, 1), {}, Bits(40, 0), Bits(1, 1)};
    m.s[32] = 1;
    EXPECT_EQ(to_text(evaluate(layout, m)), "0");
  }
}

TEST(WordEval, MuxWritesUpToShorterList) {
  Trial r{"$mux", false, from_text("000"), from_text("11"), Bits{1}, from_text("000")};
  EXPECT_EQ(to_text(evaluate(Layout::Run, r)), "011");
}

// $mux reads its whole source before writing: Y = A[2:1] fed from A shifts A by one
// instead of spreading A[0] up.
TEST(WordEval, MuxReadsSourceBeforeWriting) {
  for (Layout layout : {Layout::Run, Layout::Spread, Layout::Checked}) {
    SCOPED_TRACE(layout_name(layout));
    CellBench bench(layout);
    auto a = bench.nets(3), b = bench.nets(3), s = bench.nets(1);
    bench.build("$mux", {{"A", a}, {"B", b}, {"S", s}, {"Y", {a[1], a[2]}}}, {});
    bench.set(a, from_text("011"));
    bench.eval();
    EXPECT_EQ(to_text(bench.get(a)), "111");  // A[2] took the old A[1], A[1] the old A[0]
    bench.set(a, from_text("101"));
    bench.eval();
    EXPECT_EQ(to_text(bench.get(a)), "011");
  }
}

// Writes go bit 0 upward through the write rule: a stuck bit keeps its value, the others
// are counted once per change.
TEST(WordEval, StuckOutputBitsAndCounting) {
  for (Layout layout : {Layout::Run, Layout::Spread, Layout::Checked}) {
    SCOPED_TRACE(layout_name(layout));
    CellBench bench(layout);
    auto a = bench.nets(8), b = bench.nets(8), y = bench.nets(8);
    bench.build("$add", {{"A", a}, {"B", b}, {"Y", y}}, {});
    bench.store.stick_net(y[3], 1);
    bench.set(a, from_u64(0x0F, 8));
    bench.set(b, from_u64(0x01, 8));
    bench.eval();  // 0x10, bit 3 stuck at 1
    EXPECT_EQ(to_text(bench.get(y)), "00011000");
    EXPECT_EQ(bench.store.rising_count(y[4]), 1u);
    EXPECT_EQ(bench.store.total_count(y[3]), 0u);
    bench.store.clear_changed();
    bench.eval();  // unchanged: nothing counted, changed flag stays clear
    EXPECT_FALSE(bench.store.changed());
    EXPECT_EQ(bench.store.rising_count(y[4]), 1u);
    bench.set(b, from_u64(0x00, 8));
    bench.store.clear_changed();
    bench.eval();  // 0x0F
    EXPECT_TRUE(bench.store.changed());
    EXPECT_EQ(to_text(bench.get(y)), "00001111");
    EXPECT_EQ(bench.store.falling_count(y[4]), 1u);
    EXPECT_EQ(bench.store.rising_count(y[0]), 1u);
  }
}

// An output net that is also an operand: the operands are read before any write.
TEST(WordEval, OutputThatIsAnOperand) {
  for (bool checked : {false, true}) {
    CellBench bench(checked ? Layout::Checked : Layout::Run);
    auto a = bench.nets(4), b = bench.nets(4);
    bench.build("$add", {{"A", a}, {"B", b}, {"Y", a}}, {});
    bench.set(a, from_u64(3, 4));
    bench.set(b, from_u64(1, 4));
    bench.eval();
    EXPECT_EQ(to_text(bench.get(a)), "0100");
  }
}

// A net named twice in Y gets both writes, in order: the last one wins and both count.
TEST(WordEval, RepeatedOutputNetIsWrittenInOrder) {
  CellBench bench(Layout::Run);
  auto a = bench.nets(2), b = bench.nets(2), y = bench.nets(1);
  bench.build("$or", {{"A", a}, {"B", b}, {"Y", {y[0], y[0]}}}, {});
  bench.set(a, from_text("01"));
  bench.eval();  // bit 0 writes 1, bit 1 writes 0
  EXPECT_EQ(bench.store.get_net(y[0]), 0);
  EXPECT_EQ(bench.store.rising_count(y[0]), 1u);
  EXPECT_EQ(bench.store.falling_count(y[0]), 1u);
}

// A Y of 0 bits writes nothing, and a zero divisor is no failure there either.
TEST(WordEval, EmptyOutput) {
  for (const char* type : {"$div", "$mod", "$add", "$shr"}) {
    Trial r{type, true, from_text("101"), from_text("000"), {}, {}};
    EXPECT_EQ(evaluate(Layout::Run, r), Bits{});
    EXPECT_EQ(evaluate(Layout::Checked, r), Bits{});
  }
}

TEST(WordEval, LogicKindsFailOnEmptyOutput) {
  for (const char* type : {"$logic_and", "$logic_or", "$logic_not", "$reduce_and", "$reduce_or"}) {
    Trial r{type, false, from_text("1"), from_text("1"), {}, {}};
    EXPECT_THROW(evaluate(Layout::Run, r), InternalFailure) << type;
  }
}

}  // namespace
}  // namespace tesvori
