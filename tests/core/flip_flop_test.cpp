// flip_flop_test.cpp: the single-bit flip-flops: edges, edge memory and its reset,
// sampling at the pass start, stuck outputs, and the checked path.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/internal_failure.h"
#include "kernel_test_support.h"

namespace tesvori {
namespace {

using testing_support::Bench;

// Nets: 2 clock, 3 data, 4 output, 5 synchronous reset.
struct FlopKind {
  const char* type;
  ConnectionMap conns;
  bool inverting;
};

const FlopKind kFlops[] = {
    {"DFFHQNx1_ASAP7_75t_R", {{"CLK", {2}}, {"D", {3}}, {"QN", {4}}}, true},
    {"$_DFF_P_", {{"C", {2}}, {"D", {3}}, {"Q", {4}}}, false},
    {"$_SDFF_PP0_", {{"C", {2}}, {"D", {3}}, {"Q", {4}}, {"R", {5}}}, false},
};

TEST(FlipFlopTest, RisingEdgesOnly) {
  for (const FlopKind& k : kFlops) {
    SCOPED_TRACE(k.type);
    Bench b(6);
    b.add(k.type, k.conns);
    b.prepare();
    const Bit on_one = k.inverting ? 0 : 1;  // the output for D = 1
    b.pass();
    b.store.set_net(3, 1);
    b.pass();  // no edge: nothing
    EXPECT_EQ(b.store.total_count(4), 0u);
    b.store.set_net(2, 1);
    b.pass();  // rising edge
    EXPECT_EQ(b.store.get_net(4), on_one);
    b.store.set_net(3, 0);
    b.pass();  // clock held: nothing
    EXPECT_EQ(b.store.get_net(4), on_one);
    b.store.set_net(2, 0);
    b.pass();  // falling edge: nothing
    EXPECT_EQ(b.store.get_net(4), on_one);
    b.store.set_net(2, 1);
    b.pass();
    EXPECT_EQ(b.store.get_net(4), Bit(on_one ^ 1));
    EXPECT_EQ(b.store.total_count(4), k.inverting ? 1u : 2u);
  }
}

TEST(FlipFlopTest, SynchronousResetWinsOverData) {
  Bench b(6);
  b.add("$_SDFF_PP0_", kFlops[2].conns);
  b.prepare();
  b.store.set_net(3, 1);
  b.store.set_net(2, 1);
  b.pass();
  EXPECT_EQ(b.store.get_net(4), 1);
  b.store.set_net(5, 1);
  b.store.set_net(2, 0);
  b.pass();
  EXPECT_EQ(b.store.get_net(4), 1);  // reset alone acts at no edge
  b.store.set_net(2, 1);
  b.pass();
  EXPECT_EQ(b.store.get_net(4), 0);
}

TEST(FlipFlopTest, EdgeMemoryAndItsReset) {
  for (const FlopKind& k : kFlops) {
    SCOPED_TRACE(k.type);
    for (Bit clock : {0, 1}) {
      SCOPED_TRACE("clock held at " + std::to_string(clock));
      // D = 0 (1 for the inverting flip-flop) makes an edge write 0 -> 1.
      Bench b(6);
      b.add(k.type, k.conns);
      b.prepare();
      b.store.set_net(3, k.inverting ? 0 : 1);
      b.store.set_net(2, clock);
      // Built: the clock counts as having been 0, so a clock at 1 is an edge.
      b.pass();
      EXPECT_EQ(b.store.rising_count(4), clock ? 1u : 0u);
      EXPECT_EQ(b.cells[0].state & kStatePrevClk, clock);
      b.store.clear_nets();
      b.store.set_net(3, k.inverting ? 0 : 1);
      b.store.set_net(2, clock);
      // Without the reset the remembered level stays: no second edge.
      b.pass();
      EXPECT_EQ(b.store.rising_count(4), 0u);
      b.store.clear_nets();
      b.store.set_net(3, k.inverting ? 0 : 1);
      b.store.set_net(2, clock);
      reset_edge_memory(b.cells);
      EXPECT_EQ(b.cells[0].state, 0);
      EXPECT_EQ(b.store.rising_count(4), 0u);
      b.pass();
      EXPECT_EQ(b.store.rising_count(4), clock ? 1u : 0u);
    }
  }
}

TEST(FlipFlopTest, StuckOutputStillFollowsTheClock) {
  for (const FlopKind& k : kFlops) {
    SCOPED_TRACE(k.type);
    Bench b(6);
    b.add(k.type, k.conns);
    b.prepare();
    b.store.set_net(3, k.inverting ? 0 : 1);
    b.store.stick_net(4, 0);
    b.store.set_net(2, 1);
    b.store.clear_changed();
    b.pass();
    EXPECT_EQ(b.store.get_net(4), 0);
    EXPECT_FALSE(b.store.changed());
    b.store.unstick_net(4);
    EXPECT_EQ(b.settle_passes(), 1u);  // the edge is gone
    EXPECT_EQ(b.store.total_count(4), 0u);
  }
}

TEST(FlipFlopTest, EdgeWithoutNewValueDoesNotSetChanged) {
  Bench b(6);
  b.add("$_DFF_P_", kFlops[1].conns);
  b.prepare();
  b.store.set_net(2, 1);
  EXPECT_EQ(b.settle_passes(), 1u);
  EXPECT_EQ(b.cells[0].state & kStatePrevClk, 1);
}

// A shift register of `stages` flip-flops, each followed by an inverter: data on net 3,
// clock on net 2; stage i has output q = 10 + 2i and inverted output 11 + 2i, which
// feeds stage i + 1. Whatever the order of the cells, every clock edge shifts by one.
TEST(FlipFlopTest, ChainShiftsOnePlacePerEdgeInEitherOrder) {
  const int stages = 5;
  for (const char* type : {"$_DFF_P_", "DFFHQNx1_ASAP7_75t_R"}) {
    const bool inverting = std::string(type)[0] == 'D';
    for (bool driver_first : {true, false}) {
      SCOPED_TRACE(std::string(type) + (driver_first ? ", drivers first" : ", users first"));
      Bench b(10 + 2 * stages);
      std::vector<std::pair<const char*, ConnectionMap>> cells;
      for (int i = 0; i < stages; ++i) {
        NetId d = i == 0 ? 3 : NetId(11 + 2 * (i - 1)), q = NetId(10 + 2 * i);
        ConnectionMap ff = inverting ? ConnectionMap{{"CLK", {2}}, {"D", {d}}, {"QN", {q}}}
                                     : ConnectionMap{{"C", {2}}, {"D", {d}}, {"Q", {q}}};
        cells.push_back({type, ff});
        cells.push_back({"$_NOT_", {{"A", {q}}, {"Y", {NetId(q + 1)}}}});
      }
      if (!driver_first) std::reverse(cells.begin(), cells.end());
      for (const auto& [t, conns] : cells) b.add(t, conns);
      b.prepare();
      b.settle_passes();
      // Reference: per stage, the value its flip-flop holds as Q (before any inversion).
      std::vector<Bit> model(stages, 0);
      // The inverting flip-flop starts with QN = 0, i.e. Q = 1.
      if (inverting) model.assign(stages, 1);
      const Bit pattern[] = {1, 0, 1, 1, 0, 0, 1, 0, 1, 1};
      for (Bit in : pattern) {
        b.store.set_net(3, in);
        b.settle_passes();
        b.store.set_net(2, 1);
        b.settle_passes();
        b.store.set_net(2, 0);
        b.settle_passes();
        // Stage i takes the inverted output of stage i - 1, itself Q or QN.
        for (int i = stages - 1; i > 0; --i) {
          Bit prev_pin = inverting ? Bit(model[i - 1] ^ 1) : model[i - 1];
          model[i] = prev_pin ^ 1;
        }
        model[0] = in;
        for (int i = 0; i < stages; ++i) {
          Bit pin = inverting ? Bit(model[i] ^ 1) : model[i];
          ASSERT_EQ(b.store.get_net(NetId(10 + 2 * i)), pin) << "stage " << i;
        }
      }
    }
  }
}

TEST(FlipFlopTest, OutOfRangeNetsFailOnlyWhereReached) {
  struct Case {
    const char* name;
    const char* type;
    ConnectionMap conns;
    Bit reset;
    bool fails_without_edge;
    bool fails_at_edge;
  };
  // A 6-net store: 9 is outside it.
  const Case cases[] = {
      {"clock out of range", "$_DFF_P_", {{"C", {9}}, {"D", {3}}, {"Q", {4}}}, 0, true, true},
      {"data out of range", "$_DFF_P_", {{"C", {2}}, {"D", {9}}, {"Q", {4}}}, 0, false, true},
      {"output out of range", "DFFHQNx1_ASAP7_75t_R", {{"CLK", {2}}, {"D", {3}}, {"QN", {9}}}, 0, false, true},
      {"data out of range under reset", "$_SDFF_PP0_", {{"C", {2}}, {"R", {5}}, {"D", {9}}, {"Q", {4}}}, 1, false,
       false},
      {"data out of range, no reset", "$_SDFF_PP0_", {{"C", {2}}, {"R", {5}}, {"D", {9}}, {"Q", {4}}}, 0, false, true},
      {"reset out of range", "$_SDFF_PP0_", {{"C", {2}}, {"R", {9}}, {"D", {3}}, {"Q", {4}}}, 0, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bench b(6);
    b.add(c.type, c.conns);
    b.prepare();
    ASSERT_EQ(b.cells[0].needs_range_check, 1);
    b.store.set_net(5, c.reset);
    if (c.fails_without_edge) {
      EXPECT_THROW(b.pass(), InternalFailure);
      continue;
    }
    b.pass();
    b.store.set_net(2, 1);
    if (!c.fails_at_edge) {
      b.pass();
      EXPECT_EQ(b.store.get_net(4), 0);
      EXPECT_EQ(b.cells[0].state & kStatePrevClk, 1);
      continue;
    }
    EXPECT_THROW(b.pass(), InternalFailure);
    // The edge memory keeps its old level, so the next pass meets the edge again.
    EXPECT_EQ(b.cells[0].state & kStatePrevClk, 0);
    EXPECT_THROW(b.pass(), InternalFailure);
  }
}

}  // namespace
}  // namespace tesvori
