// word_fanout_test.cpp: the event-driven schedule on word-level cells whose output nets
// mark the same readers (marked once per visit) and on those whose nets go to different
// readers or have several drivers, against the full pass, write for write.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "kernel_test_support.h"
#include "sim/event_schedule.h"

namespace tesvori {
namespace {

using testing_support::Bench;
using testing_support::build_cell;

std::vector<NetId> run(NetId first, uint32_t n) {
  std::vector<NetId> nets;
  for (uint32_t i = 0; i < n; ++i) nets.push_back(first + i);
  return nets;
}
std::vector<NetId> cat(std::vector<NetId> a, const std::vector<NetId>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Inputs are nets 2 (the clock) and 10 to 29.
void add_cells(Bench& b) {
  const ParameterMap unsigned_operands{{"A_SIGNED", 0}, {"B_SIGNED", 0}};
  auto add = [&](const char* type, const ConnectionMap& conns, const ParameterMap* params = nullptr) {
    const bool op = type[1] != 'm' && type[1] != 'p' && type[1] != 'd';
    b.cells.push_back(build_cell(type, conns, params ? *params : op ? unsigned_operands : ParameterMap{}, &b.pool));
  };
  const ParameterMap rising{{"CLK_POLARITY", 1}};
  // Y read whole by one later cell and, through its bit 7, by an earlier one (next pass).
  add("$mux", {{"A", run(10, 8)}, {"B", cat(run(18, 7), {75})}, {"S", {26}}, {"Y", run(30, 8)}});
  add("$not", {{"A", run(30, 8)}, {"Y", run(40, 8)}});
  // Y split between two readers.
  add("$mux", {{"A", run(10, 8)}, {"B", run(40, 8)}, {"S", {27}}, {"Y", run(50, 8)}});
  add("$reduce_or", {{"A", run(50, 4)}, {"Y", {60}}});
  add("$add", {{"A", run(54, 4)}, {"B", run(30, 4)}, {"Y", run(61, 5)}});
  // Two drivers of 70..74 (taking turns by S), one before their reader, one after it.
  add("$mux", {{"A", run(61, 5)}, {"B", {}}, {"S", {28}}, {"Y", run(70, 5)}});
  add("$reduce_and", {{"A", run(70, 5)}, {"Y", {75}}});
  add("$mux", {{"A", {}}, {"B", run(15, 5)}, {"S", {28}}, {"Y", run(70, 5)}});
  // A register whose Q is read whole, and a latch: a cell reading its own output.
  add("$dff", {{"CLK", {2}}, {"D", run(40, 8)}, {"Q", run(80, 8)}}, &rising);
  add("$mux", {{"A", run(80, 8)}, {"B", run(90, 8)}, {"S", {29}}, {"Y", run(90, 8)}});
  add("$pmux", {{"A", run(80, 4)}, {"B", cat(run(90, 4), run(40, 4))}, {"S", {29, 60}}, {"Y", run(100, 4)}});
}

std::string difference(const NetStore& a, const NetStore& b) {
  for (NetId n = 0; n < a.num_nets(); ++n)
    if (a.value(n) != b.value(n) || a.rising_count(n) != b.rising_count(n) || a.falling_count(n) != b.falling_count(n))
      return "net " + std::to_string(n) + ": value " + std::to_string(a.value(n)) + " rising " +
             std::to_string(a.rising_count(n)) + " falling " + std::to_string(a.falling_count(n)) +
             "; full pass: value " + std::to_string(b.value(n)) + " rising " + std::to_string(b.rising_count(n)) +
             " falling " + std::to_string(b.falling_count(n));
  return {};
}

TEST(WordFanout, EventScheduleAgreesWithTheFullPass) {
  Bench full(110), event(110);
  add_cells(full);
  add_cells(event);
  full.prepare();
  event.prepare();
  EventSchedule schedule = EventSchedule::build(event.cells, event.pool, event.store);
  std::mt19937_64 rng(7);
  uint64_t visits = 0, evaluations_full = 0;
  for (int step = 0; step < 3000; ++step) {
    // A few inputs at a time, now and then many, and the clock every fourth step.
    const int writes = step % 16 == 0 ? 20 : 1 + static_cast<int>(rng() % 3);
    for (int k = 0; k < writes; ++k) {
      const NetId n = 10 + static_cast<NetId>(rng() % 20);
      const Bit v = static_cast<Bit>(rng() & 1);
      full.store.write(n, v);
      event.store.write(n, v);
    }
    if (step % 4 == 3) {
      full.store.write(2, !full.store.value(2));
      event.store.write(2, !event.store.value(2));
    }
    full.store.clear_change_log();
    evaluations_full += full.settle_passes() * full.cells.size();
    EvalContext ctx{event.store, event.pool};
    ASSERT_TRUE(schedule.settle(event.cells, ctx, {}, visits).ok());
    const std::string diff = difference(event.store, full.store);
    ASSERT_TRUE(diff.empty()) << "step " << step << ": " << diff;
  }
  // The schedule left cells out, and the registers and readers moved.
  EXPECT_LT(visits, evaluations_full / 2);
  EXPECT_GT(full.store.total_count(80) + full.store.total_count(90) + full.store.total_count(100), 100u);
  EXPECT_GT(full.store.total_count(75), 10u);
}

}  // namespace
}  // namespace tesvori
