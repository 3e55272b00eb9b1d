// sim_control_test.cpp: clocked and reset sequences, reset, sticking nets, and the
// toggle counts they produce, on small hand-written designs.
#include "sim/sim_control.h"

#include <gtest/gtest.h>

#include <string>

#include "sim/design_builder.h"
#include "sim/toggle_count.h"
#include "temp_files.h"

namespace tesvori {
namespace {

using testing::TempDir;

// clk (2) and rst (3) inputs; q (4) = a flip-flop that toggles: d (5) = !q; y (6) = !rst.
const char* kToggle = R"({"modules":{"top":{"attributes":{"top":"00000000000000000000000000000001"},
  "ports":{"clk":{"direction":"input","bits":[2]},"rst":{"direction":"input","bits":[3]},
           "q":{"direction":"output","bits":[4]}},
  "cells":{"ff":{"type":"$_SDFF_PP0_","connections":{"C":[2],"R":[3],"D":[5],"Q":[4]}},
           "inv":{"type":"$_NOT_","connections":{"A":[4],"Y":[5]}},
           "rinv":{"type":"$_NOT_","connections":{"A":[3],"Y":[6]}}},
  "netnames":{"clk":{"bits":[2]},"rst":{"bits":[3]},"q":{"bits":[4]},"d":{"bits":[5]},
              "u1.y":{"bits":[6],"attributes":{"hdlname":"u1 y"}}}}}})";

// Each test builds the kToggle design afresh through make, so stuck nets, levels and toggle counts
// never carry over from one test to the next.
class SimControlTest : public ::testing::Test {
 protected:
  // Builds kToggle and binds clk and rst with the given active polarities. Either binding can be
  // left out to reach the missing-clock and missing-reset errors. Build failures are reported
  // through EXPECT rather than ending the test.
  HardwareDesign make(Bit clock_polarity, Bit reset_polarity, bool with_clock = true, bool with_reset = true) {
    auto d = build_hardware_design(dir_.write("n.json", kToggle), dir_.write("t.txt", "module top\ncell inv\ncell ff\n"),
                                   std::nullopt, std::nullopt, nullptr);
    EXPECT_TRUE(d.ok()) << d.error().message();
    HardwareDesign design = std::move(d).value();
    if (with_clock) {
      // Both bindings use shape {1, 1}. clk sets the first of the two flags and rst the second.
      EXPECT_TRUE(apply_port_config(design, "clk", {{1, 1}, true, false, clock_polarity}).ok());
    }
    if (with_reset) {
      EXPECT_TRUE(apply_port_config(design, "rst", {{1, 1}, false, true, reset_polarity}).ok());
    }
    return design;
  }
  // Holds the netlist and trace files written by make for as long as the fixture lives.
  TempDir dir_;
};

TEST_F(SimControlTest, ClockCyclesCountEdgesForBothPolarities) {
  struct Case {
    Bit polarity;
    uint64_t rises, falls;
    Bit final_level;
  };
  // Each cycle drives the active level and then the inactive one, starting from net 2 at 0.
  // Polarity 1: 0->1->0 three times gives 3 rises and 3 falls, ending at 0. Polarity 0: the first
  // drive to 0 changes nothing, then 1,0,1,0,1 gives 3 rises and 2 falls, ending at the inactive
  // level 1.
  for (Case c : {Case{1, 3, 3, 0}, Case{0, 3, 2, 1}}) {
    SCOPED_TRACE(int(c.polarity));
    HardwareDesign d = make(c.polarity, 1);
    ASSERT_TRUE(run_clock_cycles(d, 3, {}).ok());
    EXPECT_EQ(d.store().rising_count(2), c.rises);
    EXPECT_EQ(d.store().falling_count(2), c.falls);
    EXPECT_EQ(d.store().get_net(2), c.final_level);
  }
}

TEST_F(SimControlTest, TheFlipFlopTogglesOncePerRisingEdge) {
  HardwareDesign d = make(1, 1);
  // q starts at 0 and flips on every rising clock edge: 0->1->0->1->0->1 over five cycles, so 3
  // rises and 2 falls. One reset cycle then loads the flip-flop's reset value 0 and leaves rst at
  // its inactive level 0.
  ASSERT_TRUE(run_clock_cycles(d, 5, {}).ok());
  EXPECT_EQ(d.store().get_net(4), 1);
  EXPECT_EQ(d.store().rising_count(4), 3u);
  EXPECT_EQ(d.store().falling_count(4), 2u);
  ASSERT_TRUE(run_reset_cycles(d, 1, {}).ok());
  EXPECT_EQ(d.store().get_net(4), 0);
  EXPECT_EQ(d.store().get_net(3), 0);
}

TEST_F(SimControlTest, MissingBindings) {
  HardwareDesign no_clock = make(1, 1, false, true);
  // The clock check comes before the cycle count, so a count of zero fails, and so does an absent
  // count.
  for (std::optional<uint64_t> n : {std::optional<uint64_t>(0), std::optional<uint64_t>()}) {
    auto r = run_clock_cycles(no_clock, n, {});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(sim_error_message(r.error()), "No clock configured");
  }
  // Without a clock the reset is asserted and stays so, counted once.
  auto r = run_reset_cycles(no_clock, 1, {});
  // The reset is driven before the missing clock is detected, so the error leaves net 3 asserted.
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(sim_error_message(r.error()), "No clock configured");
  EXPECT_EQ(no_clock.store().get_net(3), 1);
  EXPECT_EQ(no_clock.store().rising_count(3), 1u);

  HardwareDesign no_reset = make(1, 1, true, false);
  auto nr = run_reset_cycles(no_reset, 1, {});
  ASSERT_FALSE(nr.ok());
  EXPECT_EQ(sim_error_message(nr.error()), "No reset configured");
  // With no reset bound, the call fails before any clock edge is driven.
  EXPECT_EQ(no_reset.store().rising_count(2), 0u);
}

TEST_F(SimControlTest, ZeroCycles) {
  HardwareDesign d = make(1, 1);
  ASSERT_TRUE(run_clock_cycles(d, 0, {}).ok());
  EXPECT_EQ(d.store().get_net(5), 0);  // no pass made: the inverter has not run
  ASSERT_TRUE(run_reset_cycles(d, 0, {}).ok());
  // Zero reset cycles still raise rst once and drop it once.
  EXPECT_EQ(d.store().rising_count(3), 1u);
  EXPECT_EQ(d.store().falling_count(3), 1u);
  EXPECT_EQ(d.store().get_net(5), 1);  // the final settle ran
  EXPECT_EQ(d.store().get_net(6), 1);
  EXPECT_EQ(d.store().rising_count(6), 1u);  // no cell saw the reset active
}

TEST_F(SimControlTest, StickAndUnstick) {
  HardwareDesign d = make(1, 1);
  size_t n = d.store().num_nets();
  // The value is checked before the net id. Net 1000000 is also out of range, but the Bit error is
  // the one reported.
  auto bad_value = stick_signal(d, 1000000, 2);
  ASSERT_FALSE(bad_value.ok());
  EXPECT_EQ(bad_value.error().message(), "Couldn't convert `2` to a Bit, must be 0 or 1");
  // num_nets() is the first id past the end, so it is the smallest rejected net. unstick_signal
  // checks the same bound.
  auto bad_net = stick_signal(d, static_cast<NetId>(n), 1);
  ASSERT_FALSE(bad_net.ok());
  EXPECT_EQ(bad_net.error().message(), "Net `" + std::to_string(n) + "` doesn't exist");
  EXPECT_EQ(sim_error_message(unstick_signal(d, static_cast<NetId>(n)).error()),
            "Net `" + std::to_string(n) + "` doesn't exist");

  // A stuck flip-flop output keeps its value through clock cycles.
  ASSERT_TRUE(stick_signal(d, 4, 1).ok());
  // Sticking net 4 at 1 counted no rise. The flip-flop's writes over four cycles neither change it
  // nor count.
  ASSERT_TRUE(run_clock_cycles(d, 4, {}).ok());
  EXPECT_EQ(d.store().get_net(4), 1);
  EXPECT_EQ(d.store().rising_count(4), 0u);
  // Unsticking keeps the stuck value 1 instead of restoring the earlier 0.
  ASSERT_TRUE(unstick_signal(d, 4).ok());
  EXPECT_EQ(d.store().get_net(4), 1);

  // The constant-0 net may be stuck at 1; reset makes it a stuck 0 again.
  ASSERT_TRUE(stick_signal(d, 0, 1).ok());
  // Net 0 keeps the 1 after unsticking. Only reset_state puts back the constant 0, the 1 on net 1
  // and the stuck flag on net 0.
  ASSERT_TRUE(unstick_signal(d, 0).ok());
  EXPECT_EQ(d.store().get_net(0), 1);
  reset_state(d);
  EXPECT_EQ(d.store().get_net(0), 0);
  EXPECT_EQ(d.store().get_net(1), 1);
  EXPECT_TRUE(d.store().is_stuck(0));
}

TEST_F(SimControlTest, ResetClearsCountsWithoutEvaluating) {
  HardwareDesign d = make(1, 1);
  ASSERT_TRUE(run_clock_cycles(d, 3, {}).ok());
  // reset_state zeroes every counter and level without settling. The inverter output on net 5
  // therefore stays 0 until eval runs and records its one rise.
  reset_state(d);
  for (auto category : {ToggleCategory::Rising, ToggleCategory::Falling, ToggleCategory::Total})
    for (const auto& [scope, total] : toggle_count_by_scope(d, category)) EXPECT_EQ(total, 0u);
  EXPECT_EQ(d.store().get_net(5), 0);  // inverter output not recomputed yet
  ASSERT_TRUE(eval(d, {}).ok());
  EXPECT_EQ(d.store().get_net(5), 1);
  EXPECT_EQ(d.store().rising_count(5), 1u);
}

TEST_F(SimControlTest, ToggleCountsPerSignalAndScope) {
  HardwareDesign d = make(1, 1);
  ASSERT_TRUE(run_clock_cycles(d, 3, {}).ok());  // q: 0 -> 1 -> 0 -> 1
  // Results are keyed by scope, then by net name. A net with an hdlname attribute such as "u1 y"
  // splits into scope u1 and name y; clk, q and the other plain names land in the top scope.
  auto rising = toggle_count_by_net(d, ToggleCategory::Rising);
  auto falling = toggle_count_by_net(d, ToggleCategory::Falling);
  auto total = toggle_count_by_net(d, ToggleCategory::Total);
  const ScopePath top{};
  EXPECT_EQ(rising.at(top).at("q"), 2u);
  EXPECT_EQ(falling.at(top).at("q"), 1u);
  EXPECT_EQ(total.at(top).at("q"), 3u);
  // Three full clock cycles give clk three rises and three falls.
  EXPECT_EQ(total.at(top).at("clk"), 6u);
  EXPECT_EQ(total.at(ScopePath{"u1"}).at("y"), 1u);
  // Only two scopes exist: top and u1.
  EXPECT_EQ(total.size(), 2u);
  auto by_scope = toggle_count_by_scope(d, ToggleCategory::Total);
  uint64_t sum = 0;
  for (const auto& [name, count] : total.at(top)) sum += count;
  // A scope's total is the sum of the per-net totals in that scope.
  EXPECT_EQ(by_scope.at(top), sum);
  EXPECT_EQ(by_scope.at(ScopePath{"u1"}), 1u);
  // Category names match as written: lowercase "falling" parses, capitalised "Total" does not.
  EXPECT_EQ(parse_toggle_category("Total"), std::nullopt);
  EXPECT_EQ(parse_toggle_category("falling"), ToggleCategory::Falling);
}

TEST(SimControlSettleTest, AnOscillatingDesignEndsWithAnError) {
  TempDir dir;
  // A single $_NOT_ whose output feeds its own input can never settle. Its top attribute is the
  // number 1 rather than kToggle's bit string, and the trace names the module but no cells.
  const char* ring = R"({"modules":{"top":{"attributes":{"top":1},"ports":{},
    "cells":{"inv":{"type":"$_NOT_","connections":{"A":[2],"Y":[2]}}},"netnames":{"n":{"bits":[2]}}}}})";
  auto d = build_hardware_design(dir.write("n.json", ring), dir.write("t.txt", "module top\n"), std::nullopt,
                                 std::nullopt, nullptr);
  ASSERT_TRUE(d.ok());
  auto r = eval(*d, {});
  ASSERT_FALSE(r.ok());
  // The limit in the message is settle_pass_limit for the design's one cell.
  EXPECT_EQ(sim_error_message(r.error()),
            "Design did not settle within " + std::to_string(settle_pass_limit(1)) + " passes");
}

}  // namespace
}  // namespace tesvori
