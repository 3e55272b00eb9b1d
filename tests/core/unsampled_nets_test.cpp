// unsampled_nets_test.cpp: nets that no flip-flop samples skip the record of their value
// at the pass's start; the write rule and every flip-flop's input stay as they were.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/net_store.h"
#include "kernel_test_support.h"
#include "sim/design_builder.h"
#include "sim/sim_control.h"
#include "temp_files.h"

namespace tesvori {
namespace {

// Sequences of store operations over nets 2 to 5, each run on a store where every net is
// marked unsampled and on one where none is: values, stuck flags, counters, the changed
// flag and would_count must agree after each.
TEST(UnsampledNets, WriteRuleUnchanged) {
  using Ops = std::function<void(NetStore&)>;
  const std::pair<const char*, Ops> cases[] = {
      {"writes", [](NetStore& s) { s.set_net(2, 1); s.set_net(2, 1); s.set_net(3, 1); s.set_net(2, 0); }},
      {"stick, write, unstick, write",
       [](NetStore& s) { s.stick_net(4, 1); s.set_net(4, 0); s.unstick_net(4); s.set_net(4, 0); s.set_net(4, 1); }},
      {"clear, then writes", [](NetStore& s) { s.set_net(5, 1); s.clear_nets(); s.set_net(5, 1); s.set_net(1, 0); }},
      {"a run", [](NetStore& s) { s.stick_net(3, 0); s.write_run(2, 0b1111, 0b0111); s.write_run(2, 0b1111, 0b0010); }},
      {"changes of many passes", [](NetStore& s) { s.add_counted_changes(3, 2, 1, 1); s.set_net(3, 0); }},
  };
  for (const auto& [name, ops] : cases) {
    SCOPED_TRACE(name);
    NetStore marked = *NetStore::create(6), plain = *NetStore::create(6);
    for (NetId n = 0; n < 6; ++n) marked.mark_unsampled(n);
    for (NetStore* s : {&marked, &plain}) {
      s->clear_changed();
      s->begin_pass();
      ops(*s);
    }
    EXPECT_EQ(marked.changed(), plain.changed());
    for (NetId n = 0; n < 6; ++n) {
      SCOPED_TRACE(n);
      EXPECT_EQ(marked.get_net(n), plain.get_net(n));
      EXPECT_EQ(marked.is_stuck(n), plain.is_stuck(n));
      EXPECT_EQ(marked.rising_count(n), plain.rising_count(n));
      EXPECT_EQ(marked.falling_count(n), plain.falling_count(n));
      for (Bit v : {Bit{0}, Bit{1}}) EXPECT_EQ(marked.would_count(n, v), plain.would_count(n, v));
    }
  }
}

// The mark outlives sticking and clearing: a marked net read at the pass's start gives its
// current value, an unmarked one its value before the pass.
TEST(UnsampledNets, MarkSurvivesStickAndClear) {
  NetStore s = *NetStore::create(4);
  s.mark_unsampled(2);
  s.stick_net(2, 0);
  s.unstick_net(2);
  s.clear_nets();
  s.begin_pass();
  s.set_net(2, 1);
  s.set_net(3, 1);
  EXPECT_EQ(s.value_at_pass_start(2), 1);
  EXPECT_EQ(s.value_at_pass_start(3), 0);
}

// Flip-flops of every kind, each sampling nets that a flip-flop before it in the array
// writes in the same pass (the order file lists the readers first): every flip-flop must
// take the value before the edge. The design (which marks the nets no flip-flop samples)
// under each schedule against the same cells on a store with no net marked.
TEST(UnsampledNets, FlipFlopsSampleTheValueBeforeTheEdge) {
  const char* netlist = R"({"modules":{"top":{"attributes":{"top":1},
    "ports":{"clk":{"direction":"input","bits":[2]},"d":{"direction":"input","bits":[3]},
             "arst":{"direction":"input","bits":[10]},"aload":{"direction":"input","bits":[13]}},
    "cells":{
      "a":{"type":"$_DFF_P_","connections":{"C":[2],"D":[3],"Q":[4]}},
      "inv":{"type":"$_NOT_","connections":{"A":[4],"Y":[16]}},
      "b":{"type":"$_DFF_P_","connections":{"C":[2],"D":[16],"Q":[5]}},
      "sdff":{"type":"$_SDFF_PP0_","connections":{"C":[2],"R":[5],"D":[4],"Q":[6]}},
      "hqn":{"type":"DFFHQNx1_ASAP7_75t_R","connections":{"CLK":[2],"D":[6],"QN":[7]}},
      "dff":{"type":"$dff","parameters":{"CLK_POLARITY":1,"WIDTH":2},"connections":{"CLK":[2],"D":[4,5],"Q":[8,9]}},
      "aldff":{"type":"$aldff","parameters":{"CLK_POLARITY":1,"ALOAD_POLARITY":1,"WIDTH":2},
               "connections":{"CLK":[2],"ALOAD":[13],"AD":[4,5],"D":[8,9],"Q":[14,15]}},
      "adffe":{"type":"$adffe","parameters":{"ARST_VALUE":2,"WIDTH":2,"CLK_POLARITY":1,"EN_POLARITY":1,"ARST_POLARITY":1},
               "connections":{"CLK":[2],"ARST":[10],"EN":[5],"D":[6,7],"Q":[11,12]}}},
    "netnames":{"clk":{"bits":[2]},"d":{"bits":[3]},"arst":{"bits":[10]},"aload":{"bits":[13]},
                "inner":{"bits":[4,5,6,7,8,9,11,12,14,15,16]}}}}})";
  testing::TempDir dir;
  const std::string n = dir.write("n.json", netlist),
                    t = dir.write("t.txt", "module top\ncell adffe\ncell aldff\ncell dff\ncell hqn\ncell sdff\ncell b\n"
                                           "cell inv\ncell a\n");
  // (net, value) written before a clock cycle; net 0 for none.
  const std::vector<std::pair<NetId, Bit>> steps = {{3, 1}, {0, 0}, {3, 0}, {13, 1}, {0, 0}, {13, 0}, {3, 1},
                                                    {10, 1}, {0, 0}, {10, 0}, {3, 0}, {0, 0}, {3, 1}, {0, 0}};
  for (Schedule schedule : {Schedule::FullPass, Schedule::EventDriven, Schedule::Waveform}) {
    SCOPED_TRACE(static_cast<int>(schedule));
    HardwareDesign d = build_hardware_design(n, t, std::nullopt, std::nullopt, nullptr).value();
    d.set_schedule(schedule);
    ASSERT_TRUE(apply_port_config(d, "clk", PortConfigValues{{1, 1}, true, false, 1}).ok());
    std::vector<SimCell> cells(d.cells().begin(), d.cells().end());
    NetStore store = *NetStore::create(d.store().num_nets());
    EvalContext ctx{store, d.pool()};
    auto reference_settle = [&] { ASSERT_TRUE(testing_support::settle(cells, ctx).ok()); };
    ASSERT_TRUE(eval(d, {}).ok());
    reference_settle();
    std::vector<Bit> d_at, b_at;  // net 3 in each cycle, b's Q after it
    Bit d_now = 0;
    for (const auto& [net, value] : steps) {
      if (net != 0) {
        d.set_net(net, value);
        store.set_net(net, value);
      }
      if (net == 3) d_now = value;
      ASSERT_TRUE(run_clock_cycles(d, 1, {}).ok());
      reference_settle();
      store.set_net(2, 1);
      reference_settle();
      store.set_net(2, 0);
      reference_settle();
      for (NetId k = 2; k < store.num_nets(); ++k) {
        ASSERT_EQ(d.store().value(k), store.value(k)) << "net " << k;
        ASSERT_EQ(d.store().total_count(k), store.total_count(k)) << "net " << k;
      }
      d_at.push_back(d_now);
      b_at.push_back(store.value(5));
    }
    // b took the inverter's output before the edge, which a had from the cycle before.
    for (size_t k = 1; k < steps.size(); ++k) EXPECT_EQ(b_at[k], d_at[k - 1] ^ 1) << "cycle " << k;
  }
}

}  // namespace
}  // namespace tesvori
