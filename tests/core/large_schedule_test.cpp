// large_schedule_test.cpp: a design of more cells than the event pass fetches records
// ahead for, against the full pass: the same values and counts after every step.
#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>
#include <string>

#include "sim/design_builder.h"
#include "sim/event_schedule.h"
#include "sim/sim_control.h"
#include "temp_files.h"

namespace tesvori {
namespace {

// Blocks of gates and a flip-flop on eight shared inputs and a clock, without loops; every
// other block lists its cells so that readers stand before their drivers in the pass, the
// others after, so that passes mark both the next pass and later cells of their own.
struct LargeDesign {
  std::string netlist, torder;
  NetId first_input = 2, clock = 10, nets = 11;
};

LargeDesign large_design(size_t cells) {
  LargeDesign d;
  std::mt19937 rng(7);
  std::string json = R"({"modules":{"top":{"attributes":{"top":1},"ports":{)";
  for (int k = 0; k < 8; ++k) json += "\"p" + std::to_string(k) + "\":{\"direction\":\"input\",\"bits\":[" + std::to_string(2 + k) + "]},";
  json += R"("clk":{"direction":"input","bits":[10]}},"cells":{)";
  std::string order = "module top\n";
  const char* kinds[] = {"$_AND_", "$_XOR_", "$_OR_", "$_NAND_"};
  constexpr size_t kBlock = 16;
  for (size_t b = 0; b * kBlock < cells; ++b) {
    const NetId base = d.nets;
    d.nets += kBlock;
    auto net = [&](size_t k) { return std::to_string(base + k); };
    auto pick = [&](size_t k) {  // an input, or the output of an earlier cell of the block
      const uint32_t r = static_cast<uint32_t>(rng() % (k + 8));
      return r < 8 ? std::to_string(2 + r) : net(r - 8);
    };
    for (size_t k = 0; k < kBlock; ++k) {
      const std::string name = "c" + std::to_string(b * kBlock + k);
      if (k == kBlock - 1) {
        json += "\"" + name + R"(":{"type":"$_DFF_P_","connections":{"C":[10],"D":[)" + pick(k) + "],\"Q\":[" + net(k) + "]}},";
      } else {
        json += "\"" + name + "\":{\"type\":\"" + kinds[rng() % 4] + R"(","connections":{"A":[)" + pick(k) + "],\"B\":[" +
                pick(k) + "],\"Y\":[" + net(k) + "]}},";
      }
    }
    // The pass runs the order file backwards.
    for (size_t k = 0; k < kBlock; ++k)
      order += "cell c" + std::to_string(b * kBlock + (b % 2 ? kBlock - 1 - k : k)) + "\n";
  }
  json.back() = '}';
  // The store holds the nets that names reach.
  json += R"(,"netnames":{"w":{"bits":[)";
  for (NetId n = 2; n < d.nets; ++n) json += std::to_string(n) + (n + 1 < d.nets ? "," : "");
  json += "]}}}}}";
  d.netlist = json;
  d.torder = order;
  return d;
}

TEST(LargeSchedule, AheadOfItsRecordsAsTheFullPass) {
  constexpr size_t kCells = EventSchedule::kAheadFromCells + 4096;
  const LargeDesign ld = large_design(kCells);
  testing::TempDir dir;
  const std::string n = dir.write("n.json", ld.netlist), t = dir.write("t.txt", ld.torder);
  auto a = build_hardware_design(n, t, std::nullopt, std::nullopt, nullptr);
  auto b = build_hardware_design(n, t, std::nullopt, std::nullopt, nullptr);
  ASSERT_TRUE(a.ok() && b.ok());
  HardwareDesign event = std::move(a).value(), full = std::move(b).value();
  ASSERT_GE(event.cells().size(), EventSchedule::kAheadFromCells);
  event.set_schedule(Schedule::EventDriven);
  full.set_schedule(Schedule::FullPass);
  std::mt19937 rng(11);
  for (int step = 0; step < 24; ++step) {
    std::vector<std::pair<NetId, Bit>> writes;
    for (NetId in = ld.first_input; in < ld.first_input + 8; ++in)
      if (rng() % 3 == 0) writes.emplace_back(in, static_cast<Bit>(rng() & 1));
    writes.emplace_back(ld.clock, static_cast<Bit>(step & 1));
    for (HardwareDesign* d : {&event, &full}) {
      for (auto [net, v] : writes) d->set_net(net, v);
      ASSERT_TRUE(eval(*d, {}).ok());
    }
    for (NetId net = 0; net < ld.nets; ++net) {
      ASSERT_EQ(event.store().get_net(net), full.store().get_net(net)) << "step " << step << " net " << net;
      ASSERT_EQ(event.store().rising_count(net), full.store().rising_count(net)) << "step " << step << " net " << net;
      ASSERT_EQ(event.store().falling_count(net), full.store().falling_count(net)) << "step " << step << " net " << net;
    }
  }
  EXPECT_LT(event.cell_evaluations(), full.cell_evaluations());
}

}  // namespace
}  // namespace tesvori
