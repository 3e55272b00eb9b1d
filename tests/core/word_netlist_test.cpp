// word_netlist_test.cpp: a word-level netlist written by Yosys and the gate netlist Yosys
// synthesizes from it simulate alike, cycle by cycle (tests/data/word_cells/
// word_datapath.v; make_netlists.sh writes both).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "sim/design_builder.h"
#include "sim/sim_control.h"

namespace tesvori {
namespace {

std::string data(const std::string& name) { return std::string(TESVORI_SOURCE_DIR) + "/tests/data/word_cells/" + name; }

struct Design {
  HardwareDesign d;

  static Design load(const std::string& stem) {
    auto built = build_hardware_design(data(stem + ".json"), data(stem + "_torder.txt"), std::nullopt,
                                       std::nullopt, nullptr);
    if (!built.ok()) {
      ADD_FAILURE() << "cannot build " << stem << ": " << built.error().message();
      return Design{};
    }
    return Design{std::move(built).value()};
  }
  std::vector<NetId> nets(const std::string& port) {
    auto n = d.port_nets(port);
    if (!n) {
      ADD_FAILURE() << "no port " << port;
      return {};
    }
    return std::vector<NetId>(n->begin(), n->end());
  }
  void set(const std::string& port, uint64_t v) {
    const auto& n = nets(port);
    for (size_t i = 0; i < n.size(); ++i) d.set_net(n[i], (v >> i) & 1);
  }
  uint64_t get(const std::string& port) {
    uint64_t v = 0;
    const auto& n = nets(port);
    for (size_t i = 0; i < n.size(); ++i) v |= uint64_t{d.store().get_net(n[i])} << i;
    return v;
  }
  void settle() { ASSERT_TRUE(eval(d, SettleHooks{}).ok()); }
};

TEST(WordNetlist, WordLevelAndGateLevelAgree) {
  Design word = Design::load("word_datapath");
  Design gates = Design::load("word_datapath_gates");
  const char* inputs[] = {"en", "op", "a", "b", "sh", "in"};
  const uint64_t widths[] = {1, 4, 8, 8, 3, 1};
  const char* outputs[] = {"y", "acc", "count", "sr", "zero", "lt", "ge", "any", "all", "q4", "r4"};
  std::mt19937_64 rng(11);
  for (int cycle = 0; cycle < 3000; ++cycle) {
    // Reset held for whole cycles (the gate netlist's reset is synchronous, so the two
    // agree at the end of a cycle, not within it).
    bool rst = cycle < 2 || rng() % 20 == 0;
    uint64_t values[6];
    for (int k = 0; k < 6; ++k) values[k] = rng() & ((uint64_t{1} << widths[k]) - 1);
    if (rng() % 4 == 0) values[3] &= 0xF0;  // divisors of 0 now and then
    for (Design* des : {&word, &gates}) {
      des->set("rst", rst);
      for (int k = 0; k < 6; ++k) des->set(inputs[k], values[k]);
      des->settle();
      des->set("clk", 1);
      des->settle();
      des->set("clk", 0);
      des->settle();
    }
    if (cycle < 2) continue;
    for (const char* out : outputs) {
      ASSERT_EQ(word.get(out), gates.get(out))
          << out << " at cycle " << cycle << ": op " << values[1] << " a " << values[2] << " b " << values[3]
          << " sh " << values[4];
    }
  }
}

}  // namespace
}  // namespace tesvori
