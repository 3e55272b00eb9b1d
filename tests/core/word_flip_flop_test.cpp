// word_flip_flop_test.cpp: $dff, $aldff and $adffe: edges before and after the reset of
// their edge memory, priorities, enable, sampling at the start of the pass and shift
// registers whose D holds their own Q bits.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "word_cells_test_support.h"

namespace tesvori {
namespace {

using namespace word_test;

// One register on its own store; nets: CLK 2, ALOAD/ARST 3, EN 4, then D, AD, Q.
struct Reg {
  CellBench b;
  NetId clk = 2, async = 3, en = 4;
  std::vector<NetId> d, ad, q;

  Reg(const std::string& type, size_t width, ParameterMap params, Layout layout = Layout::Run,
      size_t q_width = SIZE_MAX)
      : b(layout) {
    b.nets(3);  // CLK, ALOAD/ARST, EN
    d = b.nets(width);
    ad = b.nets(width);
    q = b.nets(q_width == SIZE_MAX ? width : q_width);
    ConnectionMap conn = {{"CLK", {clk}}, {"D", d}, {"Q", q}};
    if (type == "$aldff") {
      conn["ALOAD"] = {async};
      conn["AD"] = ad;
    }
    if (type == "$adffe") {
      conn["ARST"] = {async};
      conn["EN"] = {en};
    }
    b.build(type, conn, params);
  }
  std::string Q() const { return to_text(b.get(q)); }
  void set(NetId net, Bit v) { b.store.set_net(net, v); }
  void set(const std::vector<NetId>& nets, const std::string& msb_first) { b.set(nets, from_text(msb_first)); }
  void eval() { b.eval(); }
  void reset_memory() { reset_word_edge_memory(b.cell); }
};

const Layout kLayouts[] = {Layout::Run, Layout::Spread, Layout::Checked};

TEST(WordFlipFlop, DffRisingEdge) {
  for (Layout layout : kLayouts) {
    SCOPED_TRACE(layout_name(layout));
    Reg r("$dff", 3, {{"CLK_POLARITY", 1}}, layout);
    r.set(r.d, "101");
    r.eval();
    EXPECT_EQ(r.Q(), "000");
    r.set(r.clk, 1);
    r.eval();
    EXPECT_EQ(r.Q(), "101");
    EXPECT_EQ(r.b.store.rising_count(r.q[0]) + r.b.store.rising_count(r.q[2]), 2u);
    r.set(r.d, "010");
    r.eval();  // clock held high: no edge
    EXPECT_EQ(r.Q(), "101");
    r.set(r.clk, 0);
    r.eval();  // falling: nothing
    EXPECT_EQ(r.Q(), "101");
    r.set(r.clk, 1);
    r.eval();
    EXPECT_EQ(r.Q(), "010");
  }
}

TEST(WordFlipFlop, NegativeClockBeforeAndAfterResetOfEdgeMemory) {
  Reg r("$dff", 2, {{"CLK_POLARITY", 0}});
  r.set(r.d, "11");
  r.eval();  // just built: the memory says the clock was at 0 (active), so no edge
  EXPECT_EQ(r.Q(), "00");
  r.reset_memory();
  r.eval();  // after the reset the clock counts as having been inactive
  EXPECT_EQ(r.Q(), "11");
  EXPECT_EQ(r.b.cell.state & kStatePrevClk, 0);
}

TEST(WordFlipFlop, ResetOfEdgeMemoryByPolarity) {
  struct Case {
    const char* type;
    ParameterMap params;
    uint8_t state;
  };
  const ParameterMap base = {{"WIDTH", 1}, {"ARST_VALUE", 0}, {"EN_POLARITY", 1}};
  auto with = [&](ParameterMap m) {
    m.insert(base.begin(), base.end());
    return m;
  };
  const Case cases[] = {
      {"$dff", with({{"CLK_POLARITY", 1}}), 0},
      {"$dff", with({{"CLK_POLARITY", 0}}), kStatePrevClk},
      {"$aldff", with({{"CLK_POLARITY", 1}, {"ALOAD_POLARITY", 0}}), kStatePrevAsync},
      {"$aldff", with({{"CLK_POLARITY", 0}, {"ALOAD_POLARITY", 1}}), kStatePrevClk},
      {"$adffe", with({{"CLK_POLARITY", 1}, {"ARST_POLARITY", 0}}), kStatePrevAsync},
      {"$adffe", with({{"CLK_POLARITY", 0}, {"ARST_POLARITY", 0}}), kStatePrevClk | kStatePrevAsync},
      {"$adffe", with({{"CLK_POLARITY", 1}, {"ARST_POLARITY", 1}}), 0},
  };
  for (const Case& c : cases) {
    Reg r(c.type, 1, c.params);
    // Every edge-memory bit the kind has starts at 1.
    r.b.cell.state = std::string(c.type) == "$dff" ? kStatePrevClk : kStatePrevClk | kStatePrevAsync;
    r.reset_memory();
    EXPECT_EQ(r.b.cell.state, c.state) << c.type;
  }
  // Other kinds keep their state.
  CellBench add;
  add.build("$add", {{"A", {2}}, {"B", {3}}, {"Y", {4}}}, {});
  add.cell.state = 3;
  reset_word_edge_memory(add.cell);
  EXPECT_EQ(add.cell.state, 3);
}

TEST(WordFlipFlop, ShorterDWritesOnlyItsBits) {
  Reg r("$dff", 2, {{"CLK_POLARITY", 1}}, Layout::Run, 4);
  r.set(r.q, "1111");
  r.set(r.d, "00");
  r.set(r.clk, 1);
  r.eval();
  EXPECT_EQ(r.Q(), "1100");
}

// Yosys writes `sr <= {sr[2:0], in}` as one $dff whose D holds its own Q bits: all of D
// is read before Q is written, so the register shifts instead of broadcasting `in`.
TEST(WordFlipFlop, ShiftRegisterOfOwnBits) {
  for (Layout layout : kLayouts) {
    for (size_t width : {4, 70}) {
      SCOPED_TRACE(std::string(layout_name(layout)) + " " + std::to_string(width));
      CellBench b(layout);
      std::vector<NetId> clk = b.nets(1), in = b.nets(1), q = b.nets(width);
      std::vector<NetId> d = {in[0]};
      d.insert(d.end(), q.begin(), q.end() - 1);
      b.build("$dff", {{"CLK", clk}, {"D", d}, {"Q", q}}, {{"CLK_POLARITY", 1}});
      Bits expect(width, 0);
      for (int cycle = 0; cycle < 6; ++cycle) {
        Bit bit = cycle % 3 != 1;
        b.store.set_net(in[0], bit);
        b.store.set_net(clk[0], 1);
        b.eval();
        b.store.set_net(clk[0], 0);
        b.eval();
        expect.insert(expect.begin(), bit);
        expect.pop_back();
        ASSERT_EQ(to_text(b.get(q)), to_text(expect));
      }
    }
  }
}

// D, AD and EN are sampled as they stood when the pass began; CLK as it is now.
TEST(WordFlipFlop, SamplesDataAtPassStart) {
  for (const char* type : {"$dff", "$adffe", "$aldff"}) {
    SCOPED_TRACE(type);
    Reg r(type, 2,
          {{"CLK_POLARITY", 1}, {"EN_POLARITY", 1}, {"ARST_POLARITY", 1}, {"ALOAD_POLARITY", 1}, {"WIDTH", 2},
           {"ARST_VALUE", 0}});
    r.set(r.en, 1);
    r.set(r.d, "01");
    r.b.store.begin_pass();
    // Within the pass, an earlier cell changes D and the clock; this one sees the old D.
    r.set(r.d, "10");
    r.set(r.clk, 1);
    EvalContext ctx{r.b.store, r.b.pool};
    eval_word_cell(r.b.cell, ctx);
    EXPECT_EQ(r.Q(), "01");
  }
}

// An edge at every width and layout, with Q bits stuck and D written again within the
// pass: Q takes D as the pass began, pair by pair up to the shorter list, a stuck bit
// keeps its level, and each changed bit is counted once.
TEST(WordFlipFlop, LoadAtEveryWidthWithStuckBits) {
  std::mt19937_64 rng(5);
  for (const char* type : {"$dff", "$adffe", "$aldff"}) {
    for (Layout layout : kLayouts) {
      for (size_t width : {0, 1, 42, 63, 64, 65, 100}) {
        for (size_t q_width : {width, width + 1, width / 2}) {
          SCOPED_TRACE(std::string(type) + " " + layout_name(layout) + " D " + std::to_string(width) + " Q " +
                       std::to_string(q_width));
          Reg r(type, width,
                {{"CLK_POLARITY", 1}, {"EN_POLARITY", 1}, {"ARST_POLARITY", 1}, {"ALOAD_POLARITY", 1},
                 {"WIDTH", static_cast<uint32_t>(q_width)}, {"ARST_VALUE", 0}},
                layout, q_width);
          r.set(r.en, 1);
          for (NetId n : r.d) r.set(n, rng() & 1);
          for (NetId n : r.q) r.set(n, rng() & 1);
          std::vector<bool> stuck(q_width);
          for (size_t i = 0; i < q_width; ++i)
            if (rng() % 4 == 0) {
              stuck[i] = true;
              r.b.store.stick_net(r.q[i], rng() & 1);
            }
          r.eval();  // clock low: the edge memory
          const Bits d = r.b.get(r.d), q_before = r.b.get(r.q);
          std::vector<uint64_t> counts;
          for (NetId n : r.q) counts.push_back(r.b.store.total_count(n));
          r.b.store.begin_pass();
          for (NetId n : r.d) r.set(n, rng() & 1);  // an earlier cell of the pass
          r.set(r.clk, 1);
          EvalContext ctx{r.b.store, r.b.pool};
          eval_word_cell(r.b.cell, ctx);
          for (size_t i = 0; i < q_width; ++i) {
            const Bit want = i < width && !stuck[i] ? d[i] : q_before[i];
            ASSERT_EQ(r.b.store.value(r.q[i]), want) << "Q bit " << i;
            EXPECT_EQ(r.b.store.total_count(r.q[i]) - counts[i], want != q_before[i] ? 1u : 0u) << "Q bit " << i;
          }
        }
      }
    }
  }
}

TEST(WordFlipFlop, AdffeResetPriorityAndEnable) {
  for (Layout layout : kLayouts) {
    SCOPED_TRACE(layout_name(layout));
    Reg r("$adffe", 4,
          {{"CLK_POLARITY", 1}, {"EN_POLARITY", 1}, {"ARST_POLARITY", 1}, {"WIDTH", 4}, {"ARST_VALUE", 0b1010}},
          layout);
    r.set(r.d, "0110");
    r.set(r.async, 1);
    r.eval();  // ARST rises: reset without a clock edge, whatever EN
    EXPECT_EQ(r.Q(), "1010");
    r.set(r.q, "0000");  // an outside write; further passes with ARST held write nothing
    r.eval();
    EXPECT_EQ(r.Q(), "0000");
    r.set(r.clk, 1);
    r.eval();  // a clock edge under reset loads the reset value, not D
    EXPECT_EQ(r.Q(), "1010");
    r.set(r.clk, 0);
    r.set(r.async, 0);
    r.eval();  // releasing ARST writes nothing
    EXPECT_EQ(r.Q(), "1010");
    r.set(r.clk, 1);
    r.eval();  // edge with EN 0: nothing, but the level is recorded
    EXPECT_EQ(r.Q(), "1010");
    r.set(r.en, 1);
    r.eval();
    EXPECT_EQ(r.Q(), "1010");
    r.set(r.clk, 0);
    r.eval();
    r.set(r.clk, 1);
    r.eval();
    EXPECT_EQ(r.Q(), "0110");
  }
}

TEST(WordFlipFlop, AdffeNegativePolarities) {
  Reg r("$adffe", 2,
        {{"CLK_POLARITY", 0}, {"EN_POLARITY", 0}, {"ARST_POLARITY", 0}, {"WIDTH", 2}, {"ARST_VALUE", 1}});
  r.set(r.clk, 1);
  r.set(r.async, 1);
  r.set(r.d, "11");
  r.reset_memory();
  r.eval();  // nothing active
  EXPECT_EQ(r.Q(), "00");
  r.set(r.clk, 0);
  r.eval();  // falling edge with EN 0 (active): loads D
  EXPECT_EQ(r.Q(), "11");
  r.set(r.async, 0);
  r.eval();  // ARST falls: reset
  EXPECT_EQ(r.Q(), "01");
}

TEST(WordFlipFlop, AdffeResetValueShorterThanQ) {
  // WIDTH 2, |Q| 4: a reset writes Q[0] and Q[1] only.
  Reg r("$adffe", 4, {{"CLK_POLARITY", 1}, {"EN_POLARITY", 1}, {"ARST_POLARITY", 1}, {"WIDTH", 2}, {"ARST_VALUE", 2}});
  r.set(r.q, "1111");
  r.set(r.async, 1);
  r.eval();
  EXPECT_EQ(r.Q(), "1110");
}

TEST(WordFlipFlop, AdffeWideResetValue) {
  // A 64-bit register reset to all ones (a text the 32-bit conversion drops), and a
  // 100-bit one reset to a pattern.
  for (size_t width : {64, 100}) {
    std::string text;
    for (size_t i = 0; i < width; ++i) text += width == 64 ? '1' : "10x"[i % 3];
    OrderedMap<AttributeVal> raw;
    raw.insert_or_assign("ARST_VALUE", AttributeVal::make_string(text));
    CellBench b;
    auto ctl = b.nets(3), d = b.nets(width), q = b.nets(width);
    b.build("$adffe", {{"CLK", {ctl[0]}}, {"ARST", {ctl[1]}}, {"EN", {ctl[2]}}, {"D", d}, {"Q", q}},
            {{"CLK_POLARITY", 1}, {"EN_POLARITY", 1}, {"ARST_POLARITY", 1}, {"WIDTH", static_cast<uint32_t>(width)}},
            &raw);
    b.store.set_net(ctl[1], 1);
    b.eval();
    std::string expect = text;
    for (char& ch : expect) ch = ch == 'x' ? '0' : ch;
    EXPECT_EQ(to_text(b.get(q)), expect);
  }
}

TEST(WordFlipFlop, AldffLoadPriority) {
  for (Layout layout : kLayouts) {
    SCOPED_TRACE(layout_name(layout));
    Reg r("$aldff", 2, {{"CLK_POLARITY", 1}, {"ALOAD_POLARITY", 1}}, layout);
    r.set(r.d, "01");
    r.set(r.ad, "10");
    r.set(r.async, 1);
    r.eval();  // ALOAD rises: AD
    EXPECT_EQ(r.Q(), "10");
    r.set(r.ad, "11");
    r.eval();  // AD changes while ALOAD stays: nothing
    EXPECT_EQ(r.Q(), "10");
    r.set(r.clk, 1);
    r.eval();  // a clock edge while ALOAD is active loads AD, not D
    EXPECT_EQ(r.Q(), "11");
    r.set(r.clk, 0);
    r.set(r.async, 0);
    r.eval();  // releasing ALOAD writes nothing
    EXPECT_EQ(r.Q(), "11");
    r.set(r.clk, 1);
    r.eval();
    EXPECT_EQ(r.Q(), "01");
  }
}

TEST(WordFlipFlop, StuckOutputAndChangedFlag) {
  Reg r("$dff", 2, {{"CLK_POLARITY", 1}});
  r.b.store.stick_net(r.q[0], 0);
  r.set(r.d, "11");
  r.set(r.clk, 1);
  r.b.store.clear_changed();
  r.eval();
  EXPECT_EQ(r.Q(), "10");
  EXPECT_TRUE(r.b.store.changed());
  r.b.store.unstick_net(r.q[0]);
  r.set(r.clk, 0);
  r.b.store.clear_changed();
  r.eval();  // only the edge memory changes: the changed flag stays clear
  EXPECT_FALSE(r.b.store.changed());
  r.eval();  // and no old edge is seen after unsticking
  EXPECT_EQ(r.Q(), "10");
}

}  // namespace
}  // namespace tesvori
